// Takes the place of the desktop's URL handlers in tests and keeps what it was asked to open.
#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

class UrlSpy : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void openUrl(const QUrl &url) { opened << url; }
};
