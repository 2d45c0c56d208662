// The notice window: a caption-less, round-cornered, half-transparent window with up to three
// centred lines, shown around long steps ("Подождите, идет обработка данных ..."). One instance
// exists while it is loaded; its load sets `NoticeShown` and its unload clears it. While a modal
// message box or dialog is up it steps aside (hidden) and comes back when the box closes.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class QLabel;

// Routes the long tasks' notice calls (reports/notice.h: ShowNotice, CloseNotice, CloseWaitWindow)
// to frmWarning and frmWait. The main window installs it once at its creation.
void installNoticeWindows();

// Text measures of the notice font, in twips.
struct NoticeMetrics {
    std::function<double(const QString &)> textWidth;
    std::function<double(const QString &)> textHeight;
};

struct NoticeLine {
    QString text;
    double x = 0; // twips from the window's left edge
    double y = 0; // twips from the window's top edge (top of the text)
};

struct NoticeLayout {
    int reference = 1;  // 1..3: the line whose character count decides the width
    double width = 0;   // window size, twips
    double height = 0;
    double left = 0;    // window position on the screen, twips
    double top = 0;
    std::vector<NoticeLine> lines; // the non-empty lines, in drawing order
};

// Lays out the three lines for a screen of the given size (twips). Empty lines take no row.
NoticeLayout noticeLayout(const QString &line1, const QString &line2, const QString &line3,
                          const NoticeMetrics &metrics, double screenWidth, double screenHeight);

// The rounded shape's rectangle in window pixels for a window of widthTwips × heightTwips:
// the top and left edges are cut in by 100 twips, the right and bottom follow the window.
QRect noticeShapeRect(double widthTwips, double heightTwips, int twipsPerPixelX = 15, int twipsPerPixelY = 15);

class frmWarning : public QWidget {
    Q_OBJECT
public:
    // Loads the window when it is not loaded (owned by `owner`, else by the dialogs' parent
    // window); it stays invisible until the first TextWarning.
    static frmWarning &Show(QWidget *owner = nullptr);
    // The loaded window, or nullptr.
    static frmWarning *instance();
    // Unloads the window when it is loaded.
    static void Unload();

    // Lays out, draws and shows the non-empty lines; an empty text means no such line.
    void TextWarning(const QString &Line1, const QString &Line2, const QString &Line3);
    // Gives the window its rounded shape from its present size.
    void CreateCoolForm();

    const NoticeLayout &layout() const { return layout_; }
    const QImage &picture() const { return picture_; }
    QRect shapeRect() const { return shapeRect_; }
    QWidget *closePicture() const;
    // The notice font's measures in twips.
    NoticeMetrics metrics() const;

protected:
    void Form_Load();
    void Form_Unload();
    void Form_MouseMove(Qt::MouseButtons button, const QPoint &globalPos);
    void imgClose_Click();

    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    explicit frmWarning(QWidget *owner);
    ~frmWarning() override;
    static void unloadWindow(bool later);

    QFont textFont() const;

    QLabel *imgClose_ = nullptr;
    QImage picture_;
    NoticeLayout layout_;
    QRect shapeRect_;
    QPoint dragOffset_;
    bool unloaded_ = false;
    // Hidden while a modal message or dialog blocks the program, shown again when it closes: the
    // notice stays on top of the program's windows but never over the box the user must answer.
    bool heldBack_ = false;
    bool blockedByModal() const;
};
