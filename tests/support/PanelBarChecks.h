// What a view's status bar promises at any width: every shown panel in sight and its text whole.
#pragma once

#include "views/signal/panelBar.h"

#include <QLabel>
#include <gtest/gtest.h>

// Every shown panel of the bar lies inside it and shows its whole text; only a panel wider than
// the whole bar shows its text elided, over the bar's width.
inline void expectPanelsInSight(const PanelBar &bar)
{
    for (int i = 1; i <= bar.count(); ++i) {
        if (!bar.isPanelVisible(i))
            continue;
        const QLabel *l = bar.label(i);
        SCOPED_TRACE(bar.text(i).toStdString());
        EXPECT_TRUE(bar.rect().contains(l->geometry())) << l->geometry().x() << "," << l->geometry().y() << " "
                                                       << l->width() << " in " << bar.width() << "x" << bar.height();
        if (l->text() != bar.text(i)) {
            EXPECT_EQ(l->width(), bar.width());
            EXPECT_TRUE(l->text().endsWith(QChar(0x2026)));
        }
        EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text())) << i;
    }
}

