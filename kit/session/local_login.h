/*
 * Declares the local log-in, which ends the program when the sysop's terminal is absent.
 */
#pragma once

void LocalLogin();
