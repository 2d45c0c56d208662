// The orbit window's status bar: four sunken panels side by side, each with a key, a text and a
// tooltip; a click on a panel reports its number (from 1).
#pragma once

#include <QString>
#include <QWidget>
#include <vector>

class QLabel;

class OrbitStatusBar : public QWidget {
    Q_OBJECT
public:
    explicit OrbitStatusBar(int panels, QWidget *parent = nullptr);

    int count() const { return static_cast<int>(labels_.size()); }
    // Panels are numbered from 1; a number outside 1..count is ignored (and reads empty).
    void setKey(int index, const QString &key);
    QString key(int index) const;
    int indexOf(const QString &key) const; // 0 when no panel has that key
    void setText(int index, const QString &text);
    QString text(int index) const;
    void setToolTip(int index, const QString &tip);

signals:
    void panelClicked(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *label(int index) const;
    std::vector<QLabel *> labels_;
    std::vector<QString> keys_;
};
