// barfilestate.cpp: the bar file's state in the running bar: opening, holds, outside changes,
// writes with their reports, and what the bar keeps for the file.
#include "barfilestate.h"

#include "hoststate.h"
#include "safefile.h"
#include "textutil.h"

#include <sys/stat.h>

namespace host {

void BarFileState::Open(const std::string &path, const BarFileData &data) {
    path_ = path;
    TakeKept(data);
    layout_ = data.layout;
    written_.clear();
    std::string error;
    if (!path_.empty())
        ReadWholeFile(path_, written_, error); // a file that cannot be read is written anew
}

void BarFileState::SetReadOnly(std::string notice) {
    readOnly_ = true;
    notice_ = std::move(notice);
}

void BarFileState::SayReadOnlyOnce() {
    if (notice_.empty())
        return;
    Complain(notice_);
    TheHost().log.Write(Event("error").Str("file", path_).Str("text", notice_));
    notice_.clear();
}

bool BarFileState::Release() {
    return holds_ > 0 && --holds_ == 0 && changeWaiting_;
}

bool BarFileState::ChangedOutside() const {
    if (path_.empty())
        return false;
    std::string text, error;
    struct stat st;
    if (stat(path_.c_str(), &st) != 0 || !ReadRegularFile(path_, text, error))
        return false; // gone for the moment (being replaced): nothing to take
    return text != written_;
}

BarFileState::WriteResult BarFileState::Write(std::string text) {
    if (text == written_ && !failing_)
        return WriteResult::Unchanged;
    std::string error;
    if (!WriteBarFileText(path_, text, error)) {
        if (!failing_) {
            Complain(error + " (the bar's changes are kept and written at the next change)");
            TheHost().log.Write(Event("error").Str("file", path_).Str("text", error));
        }
        failing_ = true;
        return WriteResult::Failed;
    }
    if (failing_)
        Complain("the bar file " + path_ + " is written again");
    failing_ = false;
    written_ = std::move(text);
    return WriteResult::Written;
}

void BarFileState::TakeKept(const BarFileData &data) {
    scale_ = data.scale;
    scriptLimitMs_ = data.scriptLimitMs;
    dblClkLimitMs_ = data.dblClkLimitMs;
    memoryLimitBytes_ = data.memoryLimitBytes;
    panel_ = data.panel;
}

void BarFileState::FillKept(BarFileData &data) const {
    data.scale = scale_;
    data.layout = layout_;
    data.scriptLimitMs = scriptLimitMs_;
    data.dblClkLimitMs = dblClkLimitMs_;
    data.memoryLimitBytes = memoryLimitBytes_;
    data.panel = panel_;
}

} // namespace host
