#pragma once

// Registers every class of the program for creation by name and every creator
// of the session object factory, once at start-up, before the application
// object is made. Registering again changes nothing.
void RegisterAll();
