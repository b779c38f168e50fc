#pragma once
// While a command has a motor turning, SIGINT, SIGTERM and SIGHUP must not
// end the program before it has stopped the motor. A SignalWatch takes them
// over for its lifetime: the handler only notes the first signal, and the
// command's thread looks at its next check (the capture wait every 50 ms, a
// link call within its time-out), stops the motor and leaves. Outside a
// watch the signals keep their default effect.

namespace cli {

class SignalWatch
{
public:
    SignalWatch();  // installs the handler for the three signals
    ~SignalWatch(); // puts back what was there before
    SignalWatch(const SignalWatch &) = delete;
    SignalWatch &operator=(const SignalWatch &) = delete;

    // The first of the signals caught since the watch began, 0 for none.
    static int caught();
};

// "SIGINT", "SIGTERM", "SIGHUP", or the number.
const char *signalName(int signal);

} // namespace cli
