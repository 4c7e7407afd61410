#pragma once

// Registers every class of the program for creation by name and every creator
// of the session object factory, once at start-up, before the application
// object is made. Registering again changes nothing.
void RegisterAll();

// The two halves of RegisterAll: the headless classes, which the command line
// needs and the executable holds, and the window's classes, which live in the
// window module (and in the test programs, which link everything).
void RegisterHeadless();
void RegisterWindow();
