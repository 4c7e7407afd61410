#pragma once

// Registers the INI source page bundle, its controller and its page form.
void RegisterIniUI();
