#pragma once

// The whole kit start-up from the program's arguments (joined by single
// blanks into the command line) and the configuration file it names.
void DoorStartup(int argc, char** argv);
// Closes the configuration file that DoorStartup leaves open.
void CloseConfigFile();
