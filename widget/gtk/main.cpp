// corvelane-today: the Today widget as a small desktop program. The print
// modes read the snapshot and write text without ever starting GTK, so they
// run with no display and start fast.
#include "core/snapshot/AppGroupContainer.h"
#include "widget/CorvelaneTodayProvider.h"
#include "widget/gtk/TodayApplication.h"
#include "widget/TodayCommandLine.h"
#include "widget/TodayPrint.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

int writeOut(const std::string& text) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
        std::perror("corvelane-today: cannot write the entry");
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace corvelane;
    const char* programName = argc > 0 && argv[0] != nullptr ? argv[0] : "corvelane-today";
    const TodayLaunch launch = parseTodayArguments(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    if (launch.error) {
        std::fprintf(stderr, "corvelane-today: %s\n%s", launch.error->c_str(), todayUsage);
        return 2;
    }

    CorvelaneTodayProvider provider(std::make_shared<SystemTodayClock>(), std::make_shared<XDGAppGroupContainer>());
    switch (launch.mode) {
        case TodayLaunchMode::help: return writeOut(todayUsage);
        case TodayLaunchMode::print: return writeOut(todayPrintText(provider.snapshot()));
        case TodayLaunchMode::placeholder: return writeOut(todayPrintText(provider.placeholder()));
        case TodayLaunchMode::window: break;
    }
    return runTodayApplication(programName, std::move(provider));
}
