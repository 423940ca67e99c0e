#include "app/ExitCodes.h"

#include "core/Log.h"
#include "core/QuitSignals.h"

namespace pillars {

void logEndingSignal(int signal) {
    if (signal != 0) {
        log::line(QuitSignals::name(signal) + ": saving and quitting");
    }
}

int exitStatusAfter(int code, int signal) {
    if (code == 0 && signal != 0) {
        return QuitSignals::exitStatus(signal);
    }
    return code;
}

}  // namespace pillars
