#include "SignalHandler.h"

void signalHandler(int) {}
bool installSignalHandler(CLCurrentUidProvider) {
    return false;
}
