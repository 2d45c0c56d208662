// A status bar of numbered panels, each with a text, a tooltip, a key, a width in twips and its
// own shown and enabled states; panels stand left to right in their order, hidden ones take no
// room. A press on a panel reports the panel and the mouse button.
#pragma once

#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>
#include <vector>

class QLabel;

class PanelBar : public QWidget {
    Q_OBJECT
public:
    explicit PanelBar(int panels, QWidget *parent = nullptr);

    int count() const { return static_cast<int>(panels_.size()); }
    // Panels are numbered from 1; a number outside 1..count is ignored (and reads empty).
    void setKey(int index, const QString &key);
    QString key(int index) const;
    int indexOf(const QString &key) const; // 0 when no panel has that key
    void setText(int index, const QString &text);
    QString text(int index) const;
    void setToolTip(int index, const QString &tip);
    QString toolTip(int index) const;
    void setPanelVisible(int index, bool visible);
    bool isPanelVisible(int index) const;
    void setPanelEnabled(int index, bool enabled);
    bool isPanelEnabled(int index) const;
    void setPanelWidth(int index, int twips);
    // The panel as wide as its text needs, or as `widest` needs when that is wider: a panel whose
    // text changes keeps one width while its texts are no longer than `widest`.
    void fitPanelToText(int index, const QString &widest = QString());
    int panelWidth(int index) const;
    // The bar's own width in twips.
    int widthTwips() const;
    QLabel *label(int index) const;
    // A picture shown in front of the panel's text; a null image removes it.
    void setPicture(int index, const QImage &picture);
    QImage picture(int index) const;

    QSize sizeHint() const override;

    // A wrapping bar keeps every panel in sight: each panel is at least as wide as its text in the
    // font it is drawn in, panels that do not fit the bar's width go on to a further row, and a
    // panel wider than the whole bar is cut to it with its text elided.
    void setWrapping(bool wrap);
    bool hasHeightForWidth() const override { return wrapping_; }
    int heightForWidth(int width) const override;
    // The rows the bar takes now.
    int rows() const { return rows_; }

    // Where the panels stand: `widths` are the set widths in pixels (negative: hidden, no place),
    // `needed` the widths their texts need. Without wrapping the set widths stand side by side on
    // one row; with it each is widened to its text, and one that would pass `barWidth` shrinks to
    // the room left on its row when its text fits there, else moves to a new row (unless it is the
    // row's first).
    static std::vector<QRect> panelPlaces(const std::vector<int> &widths, const std::vector<int> &needed,
                                          int barWidth, int rowHeight, bool wrap);
    // The places of a wrapping bar as drawn: a panel that would reach past `barWidth` ends at it.
    static std::vector<QRect> placesInside(std::vector<QRect> places, int barWidth);

signals:
    // The number of rows changed: the owner gives the bar its new height. Sent once, from the event
    // loop, after any number of changes made together.
    void rowsChanged(int rows);
    void panelPressed(int index, Qt::MouseButton button);
    void panelClicked(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Panel {
        QLabel *label = nullptr;
        QString text; // the whole text; the label shows it elided when the panel is cut
        QString key;
        int width = 1500; // twips
        bool visible = true;
        bool enabled = true;
        QLabel *icon = nullptr; // made with the first picture
        QImage picture;
        // The width of `text` in the label's font, kept while both stay (a tick sets most texts
        // to what they were, and measuring a text shapes it anew).
        mutable QString measuredText;
        mutable QFont measuredFont;
        mutable int measuredAdvance = -1;
    };
    const Panel *panel(int index) const;
    Panel *panel(int index);
    void relayout();
    int rowHeight() const;
    int neededWidth(const Panel &p) const;
    int textAdvance(const Panel &p) const;
    std::vector<QRect> places(int barWidth) const;

    std::vector<Panel> panels_;
    bool wrapping_ = false;
    int rows_ = 1;
    bool rowsChangePending_ = false;
};
