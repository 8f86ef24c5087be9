// barwatch.cpp: the bar file followed while the bar runs. A thread watches the folder of the
// file's final target with inotify (editors replace a file by renaming another over it) and
// asks the bar's thread to read it again once a writer has closed it or renamed it in place (a
// file half written in place is not read); so does SIGUSR2. What changed is applied: the bar's
// settings, widgets added and removed, setup strings changed. Widgets are matched to the file's
// lines by class and setup string (same place first, then anywhere), then by place and class
// (a changed setup string). A file that holds a mistake is reported once for each version of
// it; the bar keeps what it had and writes nothing over that file until it reads well again.
#include "hoststate.h"

#include "hostui.h"
#include "safefile.h"
#include "scriptguard.h"
#include "signals.h"

#include <pmdriver.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

namespace {

struct Watch {
    int inotifyFd = -1;
    int stopPipe[2] = {-1, -1};
    std::string name; // the target's file name inside the watched folder
    std::thread thread;
} W;

std::string BrokenText; // the file's text whose mistake was reported

void WatchThread() {
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        struct pollfd fds[2] = {{W.inotifyFd, POLLIN, 0}, {W.stopPipe[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents != 0)
            return;
        const ssize_t n = read(W.inotifyFd, buffer, sizeof buffer);
        if (n <= 0)
            continue;
        bool ours = false;
        for (ssize_t at = 0; at < n;) {
            const auto *ev = reinterpret_cast<const inotify_event *>(buffer + at);
            if (ev->len > 0 && W.name == ev->name)
                ours = true;
            at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
        }
        if (ours)
            RequestBarReread();
    }
}

// Whether the widget is that line of the file as the bar last knew it.
bool Same(const WidgetRec &w, const BarFileWidget &f) {
    return w.className == f.className && w.fileSetup == f.setup;
}

void ApplySettings(const BarFileData &data) {
    Host &h = TheHost();
    h.globals.flDisplayStyle = data.displayFlags;
    h.globals.lcol3DDark = static_cast<LONG>(data.frameColor1);
    h.globals.lcol3DLight = static_cast<LONG>(data.frameColor2);
    h.background = data.background;
    h.dock.position = data.position;
    h.dock.monitor = data.monitor;
    h.dock.fill = data.fill;
    // FIXME: a changed scriptlimit or scale is kept for the file (BarFileState::TakeOver) but
    // takes effect at the next start.
}

void ApplyWidgets(const BarFileData &data) {
    Host &h = TheHost();
    std::vector<WidgetRec *> current;
    std::vector<WidgetRec *> notYet; // made in the bar since its last write: kept, at the end
    for (WidgetRec *w : h.order)
        if (!w->className.empty())
            (w->inFile ? current : notYet).push_back(w);
    const size_t n = data.widgets.size();
    std::vector<WidgetRec *> match(n, nullptr);
    std::vector<bool> used(current.size(), false);
    auto take = [&](size_t i, size_t j) {
        match[i] = current[j];
        used[j] = true;
    };
    for (size_t i = 0; i < n && i < current.size(); ++i) // unchanged in its place
        if (Same(*current[i], data.widgets[i]))
            take(i, i);
    for (size_t i = 0; i < n; ++i) // unchanged, moved
        for (size_t j = 0; match[i] == nullptr && j < current.size(); ++j)
            if (!used[j] && Same(*current[j], data.widgets[i]))
                take(i, j);
    for (size_t i = 0; i < n && i < current.size(); ++i) // its setup string changed
        if (match[i] == nullptr && !used[i] && current[i]->className == data.widgets[i].className)
            take(i, i);
    for (size_t j = 0; j < current.size(); ++j) {
        if (used[j])
            continue;
        if (current[j]->alive)
            DestroyWidget(*current[j]);
        current[j]->className.clear(); // no longer part of the file
    }
    for (size_t i = 0; i < n; ++i) {
        const BarFileWidget &f = data.widgets[i];
        if (match[i] != nullptr) {
            WidgetRec &w = *match[i];
            // A line the file did not change keeps what the bar changed since.
            const bool fileChanged = w.fileSetup != f.setup;
            w.fileSetup = f.setup;
            if (!fileChanged || w.setup == f.setup)
                continue;
            if (w.alive)
                ctrSetSetupString(SettingsHandleOf(w), f.setup.c_str());
            else
                w.setup = f.setup;
            continue;
        }
        const HostWidgetClass *cls = FindClass(f.className);
        if (cls == nullptr)
            Complain("no widget class " + f.className + " is loaded; its widget is kept in " +
                     h.barFile.Path());
        CreateWidget(cls, f.className, f.setup);
        match[i] = h.order.back(); // CreateWidget appends its record, made or refused
        match[i]->inFile = true;
        match[i]->fileSetup = f.setup;
    }
    // The file's order, those made in the bar meanwhile, then the records no longer in it.
    std::vector<WidgetRec *> order(match.begin(), match.end());
    for (WidgetRec *w : notYet)
        if (std::find(order.begin(), order.end(), w) == order.end())
            order.push_back(w);
    for (WidgetRec *w : h.order)
        if (std::find(order.begin(), order.end(), w) == order.end())
            order.push_back(w);
    h.order = std::move(order);
}

} // namespace

void StartBarWatch() {
    Host &h = TheHost();
    SetBarRereadWindow(h.hwndBar);
    if (h.barFile.Path().empty() || W.inotifyFd >= 0)
        return;
    std::string target, error;
    if (!ResolveWriteTarget(h.barFile.Path(), target, error))
        return;
    const size_t slash = target.rfind('/');
    const std::string folder = slash == 0 ? "/" : target.substr(0, slash);
    W.name = target.substr(slash + 1);
    W.inotifyFd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (W.inotifyFd < 0 || pipe2(W.stopPipe, O_CLOEXEC) != 0 ||
        inotify_add_watch(W.inotifyFd, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO) < 0) {
        Complain("cannot watch the bar file " + h.barFile.Path() +
                 " for changes: " + std::strerror(errno) + " (SIGUSR2 reads it again)");
        StopBarWatch();
        return;
    }
    W.thread = std::thread(WatchThread);
}

void StopBarWatch() {
    SetBarRereadWindow(0);
    if (W.thread.joinable()) {
        const char byte = 0;
        if (write(W.stopPipe[1], &byte, 1) < 0) {
            // the thread ends at the pipe's close below in any case
        }
        W.thread.join();
    }
    for (int *fd : {&W.inotifyFd, &W.stopPipe[0], &W.stopPipe[1]})
        if (*fd >= 0) {
            close(*fd);
            *fd = -1;
        }
}

void PollBarReread() {
    if (TakeBarRereadRequest())
        ReloadBarFile();
}

bool ReloadBarFile() {
    Host &h = TheHost();
    BarFileState &file = h.barFile;
    if (!file.Ready())
        return true;
    const std::string &path = file.Path();
    std::string text, error;
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return true; // between an editor's removal and its new file: the next event reads it
    if (!ReadRegularFile(path, text, error)) {
        if (text != BrokenText) {
            Complain(error);
            h.log.Write(Event("error").Str("file", path).Str("text", error));
        }
        return false;
    }
    if (file.Knows(text)) {
        BrokenText.clear();
        return true; // the bar's own write, or nothing changed
    }
    BarFileData data;
    if (!ParseBarFileText(path, text, data, error)) {
        if (text != BrokenText) {
            BrokenText = text;
            const std::string what = "the bar file changed but cannot be read: " + error +
                                     "; the bar keeps what it has and writes nothing over the "
                                     "file until it reads well";
            Complain(what);
            h.log.Write(Event("error").Str("file", path).Str("text", what));
        }
        return false;
    }
    BrokenText.clear();
    // Nothing is written while the file's picture is taken over: it is the file's already.
    file.TakeOver(data, text, [&] {
        ApplySettings(data);
        ApplyWidgets(data);
    });
    h.log.Write(Event("reread")
                    .Str("file", path)
                    .Num("widgets", static_cast<int64_t>(data.widgets.size())));
    LayoutBar();
    RefreshBar();
    // What the bar changed meanwhile (kept above) goes into the file, merged with the edit.
    if (ComposeBarFile(CurrentBarData()) != ComposeBarFile(data))
        SaveBarFile();
    return true;
}

} // namespace host
