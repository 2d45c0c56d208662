#include "reports/notice.h"

#include "core/modValue.h"

#include <utility>

namespace {
NoticeHooks &hooks()
{
    static NoticeHooks h;
    return h;
}
} // namespace

NoticeHooks setNoticeHooks(NoticeHooks h)
{
    return std::exchange(hooks(), std::move(h));
}

void ShowNotice(const QString &line1, const QString &line2, const QString &line3)
{
    // A notice that is already up belongs to whoever opened it (the overload check during a
    // measurement, another long step): leave its lines alone.
    if (modValue.NoticeShown)
        return;
    if (hooks().openNotice)
        hooks().openNotice();
    modValue.NoticeShown = true;
    if (hooks().textNotice)
        hooks().textNotice(line1, line2, line3);
}

void UpdateNotice(const QString &line1, const QString &line2, const QString &line3)
{
    if (!modValue.NoticeShown) {
        if (hooks().openNotice)
            hooks().openNotice();
        modValue.NoticeShown = true;
    }
    if (hooks().textNotice)
        hooks().textNotice(line1, line2, line3);
}

void CloseNotice()
{
    if (!modValue.NoticeShown)
        return;
    if (hooks().closeNotice)
        hooks().closeNotice();
    modValue.NoticeShown = false;
}

void CloseWaitWindow()
{
    if (!modValue.WaitShown)
        return;
    if (hooks().closeWait)
        hooks().closeWait();
    modValue.WaitShown = false;
}
