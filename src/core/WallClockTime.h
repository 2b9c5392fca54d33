#pragma once

// Seconds of a monotonic high-resolution clock since an arbitrary origin. Only differences of
// two readings mean anything: they are the elapsed wall-clock time, unaffected by changes of
// the system clock.
double GetWallClockTime();
