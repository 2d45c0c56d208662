// The notice window (frmWarning) and the wait window (frmWait) as the file readers and the other
// long tasks use them. The windows themselves install their behaviour through setNoticeHooks;
// until they do, these calls only keep the open flags NoticeShown and WaitShown right.
#pragma once

#include <QString>
#include <functional>

// Opens the notice window with the three lines when it is not open (NoticeShown False); a notice
// that is already open keeps its own lines.
void ShowNotice(const QString &line1, const QString &line2 = {}, const QString &line3 = {});
// For the notice's owner while a measurement runs (the overload and gap check): opens the notice
// window when it is not open, and shows the three lines in it in any case.
void UpdateNotice(const QString &line1, const QString &line2 = {}, const QString &line3 = {});
// Closes the notice window when it is open.
void CloseNotice();
// Closes the wait window when it is open (WaitShown).
void CloseWaitWindow();

struct NoticeHooks {
    std::function<void()> openNotice;   // show frmWarning modeless, owned by the main window
    std::function<void(const QString &, const QString &, const QString &)> textNotice;  // frmWarning.TextWarning
    std::function<void()> closeNotice;  // unload frmWarning
    std::function<void()> closeWait;    // unload frmWait
};

// Installs the windows' behaviour (an empty hook leaves that step to the flags alone); returns the
// previous hooks.
NoticeHooks setNoticeHooks(NoticeHooks hooks);
