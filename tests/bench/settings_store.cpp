// The settings store on a settings file of 10 MB, in three shapes: many keys (some 590,000 short
// lines of numbers in 296 sections), one key whose text is the whole file, and one key whose text is
// commas only (a list of empty parts to the reader). For each: the first read (a start of the
// program: the folder set, one key read), a write of one changed key into the file as read (read
// again, found the same, edited, the new text read back, synced and renamed), and a write after
// the file was changed from outside (read again and parsed anew). The file sits in the page cache;
// the writes include their fsync.
//   bench_settings_store [rounds] [folder]     (default 7 rounds in a temporary folder)
#include "platform/settings/settings.h"
#include "tests/bench/benchSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr qsizetype kSize = 10'000'000;

QByteArray manyKeys()
{
    QByteArray bytes;
    bytes.reserve(kSize + 4096);
    for (int section = 0; bytes.size() < kSize; ++section) {
        bytes += "[Section" + QByteArray::number(section) + "]\n";
        for (int k = 0; k < 2000 && bytes.size() < kSize; ++k)
            bytes += "Key" + QByteArray::number(k) + "=\"" + QByteArray::number(section * 0.25 + k, 'f', 2).replace('.', ',') +
                     "\"\n";
        bytes += '\n';
    }
    return bytes;
}

QByteArray oneLine(char fill)
{
    return "[Config]\nLong=" + QByteArray(kSize, fill) + "\nPolus=36\n";
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    QTemporaryDir scratch(argc > 2 ? QString::fromLocal8Bit(argv[2]) + QStringLiteral("/settings-XXXXXX")
                                   : QDir::tempPath() + QStringLiteral("/settings-XXXXXX"));
    const QString folder = scratch.path();
    const QString file = folder + QStringLiteral("/Varnetrix.ini");
    std::printf("settings store, %d rounds, load average %s, folder %s\n", rounds,
                benchsupport::loadAverage().c_str(), qPrintable(folder));
    struct Shape {
        const char *name;
        QByteArray bytes;
    };
    const Shape shapes[] = {{"many keys", manyKeys()}, {"one long text", oneLine('x')}, {"commas", oneLine(',')}};
    for (const Shape &shape : shapes) {
        writeFile(file, shape.bytes);
        int n = 0;
        const auto read = benchsupport::timeEach(rounds, [&](int) {
            settings::setStoreFolder(folder);
            (void)settings::GetSetting(QStringLiteral("Varnetrix"), QStringLiteral("Config"), QStringLiteral("Polus"));
        });
        const auto write = benchsupport::timeEach(rounds, [&](int) {
            settings::SaveSetting(QStringLiteral("Varnetrix"), QStringLiteral("Config"), QStringLiteral("Polus"),
                                  QString::number(++n));
        });
        // The file as another run left it: the same size, one text changed.
        QByteArray outside;
        {
            QFile f(file);
            if (f.open(QIODevice::ReadOnly))
                outside = f.readAll();
        }
        const auto edited = benchsupport::timeEach(rounds, [&](int i) {
            QByteArray text = outside;
            text.replace("Polus=", "Agregat=" + QByteArray::number(i) + "\nPolus=");
            writeFile(file, text);
            settings::SaveSetting(QStringLiteral("Varnetrix"), QStringLiteral("Config"), QStringLiteral("Polus"),
                                  QString::number(++n));
        });
        if (!settings::lastWriteOk()) {
            std::fprintf(stderr, "a write failed\n");
            return 1;
        }
        std::printf("%-14s %6.2f MB, %7lld keys: first read best %7.1f ms median %7.1f | write best %7.1f median %7.1f | "
                    "write after an outside edit best %7.1f median %7.1f | read + write best %7.1f ms\n",
                    shape.name, shape.bytes.size() / 1e6, static_cast<long long>(shape.bytes.count('=')), read.best, read.median, write.best, write.median,
                    edited.best, edited.median, read.best + write.best);
        settings::setStoreFolder(QDir::tempPath());
    }
    std::printf("load average after: %s\n", benchsupport::loadAverage().c_str());
    return 0;
}
