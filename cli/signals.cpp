/*
 * Sets SIGXFSZ to be ignored, for the whole process.
 */
#include "signals.h"

#include <csignal>

namespace provendex::cli {

void IgnoreFileSizeLimitSignal() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace provendex::cli
