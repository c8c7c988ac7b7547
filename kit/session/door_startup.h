#pragma once

// The whole kit start-up from the program's arguments (joined by single
// blanks into the command line) and the configuration file it names.
void DoorStartup(int argc, char** argv);
// Closes the configuration file that DoorStartup leaves open.
void CloseConfigFile();

// Steps of the start-up that tests and benchmarks driving the kit without a
// configuration file use too: the sysop's terminal with the main and status
// windows, and the start values of the input, key and constant fields.
void DefineLocalWindows();
void SetSessionDefaults();
