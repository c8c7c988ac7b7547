#pragma once

// The foreground sleeps at a prompt until something happens. The serial
// service thread calls SignalWakeup() when bytes arrive or the carrier goes;
// the foreground's wait (WaitForActivity, local_terminal.h) polls WakeupFd().
int WakeupFd();        // readable while a wakeup is pending; -1 if it could not be made
void SignalWakeup();   // safe from any thread
void DrainWakeup();    // clears a pending wakeup
