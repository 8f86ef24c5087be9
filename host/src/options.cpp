// options.cpp: parsing of kymobar's command line and its usage text.
#include "options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace host {

namespace {

bool ParseMs(const char *text, unsigned long &value) {
    if (text == nullptr || *text < '0' || *text > '9')
        return false;
    errno = 0;
    char *end = nullptr;
    unsigned long long v = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0' || v > 0xFFFFFFFFull)
        return false;
    value = static_cast<unsigned long>(v);
    return true;
}

} // namespace

const char *UsageText() {
    return "usage: kymobar [options] [SCRIPT.rexx ...]\n"
           "\n"
           "A widget bar: loads the plug-in modules of its plug-in folder and shows their widgets\n"
           "side by side. Each SCRIPT.rexx becomes a widget whose setup string holds the file's\n"
           "text as SCRIPT (of the first widget class loaded, or of --class).\n"
           "\n"
           "options:\n"
           "  --help               print this text and exit\n"
           "  --headless           run without a display (virtual clock, no windows on screen)\n"
           "  --duration MS        run for MS milliseconds (headless: of virtual time), then end\n"
           "  --realtime           headless: let the virtual clock keep pace with the wall\n"
           "                       clock (without --duration: until a signal ends the bar)\n"
           "  --snapshot FILE.png  write a picture of the bar at the end\n"
           "  --log FILE           write the event log (one JSON object a line)\n"
           "  --bar FILE           read the widgets from the bar file FILE and keep every change\n"
           "                       in it at once (created when missing)\n"
           "  --scenario FILE      run the scenario FILE (needs --headless)\n"
           "  --plugins DIR        load the plug-in modules (*.dll) of DIR instead of the\n"
           "                       plugins/ folder beside the bin/ folder of kymobar\n"
           "  --class NAME         widget class of the script widgets\n"
           "  --hide-helper NAME   do not export the helper NAME to plug-ins (repeatable)\n"
           "  --position EDGE      live: dock the bar at the top or bottom (default: the bar\n"
           "                       file's, else bottom)\n"
           "  --monitor NAME       live: dock the bar on monitor NAME (default: the primary)\n"
           "  --monitors LIST      take these monitors instead of the display's own:\n"
           "                       NAME:WxH+X+Y,... (X's coordinates, the first is primary)\n"
           "  --settings N         live: open the settings dialog of widget N (from 0) once\n"
           "                       the bar shows\n"
           "\n"
           "Signals SIGTERM, SIGINT and SIGHUP end the bar cleanly. Exit status: 0 on success,\n"
           "1 when the run failed (scenario error, module or file trouble), 2 for a bad command "
           "line.\n";
}

bool ParseOptions(int argc, char **argv, Options &o, std::string &error) {
    for (int i = 0; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](std::string &out) -> bool {
            if (i + 1 >= argc) {
                error = "option " + arg + " needs a value";
                return false;
            }
            out = argv[++i];
            if (out.empty()) {
                error = "option " + arg + " needs a non-empty value";
                return false;
            }
            return true;
        };
        std::string v;
        if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--headless") {
            o.headless = true;
        } else if (arg == "--realtime") {
            o.realtime = true;
        } else if (arg == "--duration") {
            if (!value(v))
                return false;
            if (!ParseMs(v.c_str(), o.durationMs)) {
                error = "option --duration needs a number of milliseconds, not '" + v + "'";
                return false;
            }
            o.hasDuration = true;
        } else if (arg == "--snapshot") {
            if (!value(o.snapshot))
                return false;
        } else if (arg == "--log") {
            if (!value(o.log))
                return false;
        } else if (arg == "--bar") {
            if (!value(o.bar))
                return false;
        } else if (arg == "--scenario") {
            if (!value(o.scenario))
                return false;
        } else if (arg == "--plugins") {
            if (!value(o.plugins))
                return false;
        } else if (arg == "--class") {
            if (!value(o.className))
                return false;
        } else if (arg == "--position") {
            if (!value(o.position))
                return false;
            if (o.position != "top" && o.position != "bottom") {
                error = "option --position needs top or bottom, not '" + o.position + "'";
                return false;
            }
        } else if (arg == "--monitor") {
            if (!value(o.monitor))
                return false;
        } else if (arg == "--settings") {
            unsigned long n = 0;
            if (!value(v))
                return false;
            if (!ParseMs(v.c_str(), n) || n > 0x7FFFFFFF) {
                error = "option --settings needs a widget number, not '" + v + "'";
                return false;
            }
            o.settingsWidget = static_cast<long>(n);
        } else if (arg == "--monitors") {
            if (!value(o.monitors))
                return false;
        } else if (arg == "--hide-helper") {
            if (!value(v))
                return false;
            o.hiddenHelpers.push_back(v);
        } else if (arg == "--") {
            for (++i; i < argc; ++i)
                o.scripts.push_back(argv[i]);
        } else if (arg.size() > 1 && arg[0] == '-') {
            error = "unknown option '" + arg + "' (see --help)";
            return false;
        } else {
            o.scripts.push_back(arg);
        }
    }
    if (o.help)
        return true;
    if (o.realtime && (!o.headless || !o.scenario.empty())) {
        error = "--realtime is for headless runs without a scenario";
        return false;
    }
    if (o.settingsWidget >= 0 && o.headless) {
        error = "--settings is for the live bar (a scenario opens settings headless)";
        return false;
    }
    if (!o.scenario.empty() && !o.headless) {
        error = "--scenario needs --headless";
        return false;
    }
    return true;
}

} // namespace host
