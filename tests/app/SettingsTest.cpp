/*
 * Checks how settings and the list of recent pictures are kept in an INI file. One side of each
 * check goes through ReadSettings, WriteSettings or the recent list functions, the other mostly
 * through QSettings or the raw text, so a mistake shared by reader and writer would still show.
 * The tests share one temporary folder: init deletes the INI file, but pictures made by MakeFile
 * stay until the end. QSettings can hold changes in memory, so a test's own object is destroyed or
 * synced before the tested function reads the file.
 */
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "AppTestSupport.h"
#include "app/services/Settings.h"

using namespace lumivra;

class SettingsTest : public QObject {
    Q_OBJECT
    QTemporaryDir FDir;
    QString Ini() const { return FDir.filePath(QStringLiteral("lumivra.ini")); }
    // The content does not matter: the recent list tests only need a path that exists.
    QString MakeFile(const QString& name) {
        const QString p = FDir.filePath(name);
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        f.write("x");
        return p;
    }

private slots:
    // Qt Test also calls init before each data row, so a key written for one row of readsOddValues
    // cannot reach the next.
    void init() { QFile::remove(Ini()); }

    void missingFileGivesDefaults() {
        const TSettings s = ReadSettings(Ini(), QStringLiteral("/prog/"));
        QCOMPARE(s.Ws, QStringLiteral("Max"));
        QCOMPARE(s.Left + s.Top + s.Width + s.Height, 0);
        QCOMPARE(s.LSize, 25);
        QCOMPARE(s.Forecolor, TColor(65280));
        QCOMPARE(s.Backcolor, TColor(255));
        QCOMPARE(s.iWidth, 10);
        QCOMPARE(s.iHeight, 10);
        QCOMPARE(s.iAlpha, 255);
        // This default is not fixed: it is the second argument of ReadSettings.
        QCOMPARE(s.OpenPath, QStringLiteral("/prog/"));
        QCOMPARE(s.OptBackcolor, TColor(16711935));
        QCOMPARE(s.WinColor, TColor(8421504));
        QCOMPARE(s.SelColor1, TColor(16777215));
        QCOMPARE(s.SelColor2, TColor(0));
        QVERIFY(s.DrawFrame && s.PhotoStyle && s.ShowChangesNotSaved && s.ShowAlphaNotSupported &&
                s.ShowFileExists && s.ShowWelcomeForm && s.PreviewsQuality);
        QCOMPARE(s.AnimationSpeed, 128);
        QCOMPARE(s.ZoomThreshold, 800);
        QCOMPARE(s.GridType, QStringLiteral("Grid"));
    }

    void writesEveryKeyInItsEncoding() {
        TSettings s;
        s.OpenPath = QStringLiteral("/pictures/");
        // DrawFrame and Ws are moved off their defaults, so the text checks below can tell a
        // written field from an untouched one.
        s.DrawFrame = false;
        s.Ws = QStringLiteral("Normal");
        WriteSettings(Ini(), s);
        QSettings ini(Ini(), QSettings::IniFormat);
        const QStringList main = {"Left", "Top", "Width", "Height", "Ws", "LSize", "Forecolor", "Backcolor",
                                  "iWidth", "iHeight", "iAlpha", "OpenPath"};
        // Backcolor is in both groups: Main/Backcolor belongs to the field Backcolor,
        // Options/Backcolor to OptBackcolor. A key looked up without its group would mix them up.
        const QStringList options = {"Backcolor", "WinColor", "SelColor1", "SelColor2", "DrawFrame", "PhotoStyle",
                                     "ShowChangesNotSaved", "ShowAlphaNotSupported", "ShowFileExists",
                                     "ShowWelcomeForm", "AnimationSpeed", "PreviewsQuality", "ZoomThreshold",
                                     "GridType"};
        for (const QString& k : main) QVERIFY2(ini.contains(QStringLiteral("Main/") + k), qPrintable(k));
        for (const QString& k : options) QVERIFY2(ini.contains(QStringLiteral("Options/") + k), qPrintable(k));
        // Decimal colours, booleans as 1 and 0.
        QFile f(Ini());
        // The file is read as plain text because QSettings would convert the values and hide how
        // they were written.
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        QVERIFY(text.contains(QStringLiteral("Forecolor=65280")));
        QVERIFY(text.contains(QStringLiteral("Backcolor=16711935")));
        QVERIFY(text.contains(QStringLiteral("DrawFrame=0")));
        QVERIFY(text.contains(QStringLiteral("PhotoStyle=1")));
        QVERIFY(text.contains(QStringLiteral("Ws=Normal")));
        // The fallback path differs from the one saved, so "/pictures/" below can only have come
        // from the file.
        const TSettings back = ReadSettings(Ini(), QString());
        QCOMPARE(back.DrawFrame, false);
        QCOMPARE(back.OpenPath, QStringLiteral("/pictures/"));
    }

    void readsOddValues_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // One int column serves numbers and booleans alike; booleans are compared as 1 or 0.
        QTest::addColumn<int>("expected");
        // 25 is the lowest LSize that reading returns: 10 becomes 25, while 40 is kept.
        QTest::newRow("LSize 10 is raised to 25") << "Main/LSize" << "10" << 25;
        QTest::newRow("LSize 40 stays") << "Main/LSize" << "40" << 40;
        // A failed conversion must give the default 255, not the 0 that a plain toInt() returns.
        QTest::newRow("unreadable number gives default") << "Main/iAlpha" << "abc" << 255;
        QTest::newRow("any non-zero is true") << "Options/DrawFrame" << "7" << 1;
        QTest::newRow("zero is false") << "Options/PhotoStyle" << "0" << 0;
    }
    void readsOddValues() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(int, expected);
        {
            QSettings ini(Ini(), QSettings::IniFormat);
            ini.setValue(key, value);
        }
        const TSettings s = ReadSettings(Ini(), QString());
        // The last branch takes any other key as PhotoStyle, so a data row with a new key needs
        // its own branch here.
        const int got = key == QStringLiteral("Main/LSize")       ? s.LSize
                        : key == QStringLiteral("Main/iAlpha")    ? s.iAlpha
                        : key == QStringLiteral("Options/DrawFrame") ? int(s.DrawFrame)
                                                                     : int(s.PhotoStyle);
        QCOMPARE(got, expected);
    }

    void recentStripIsBuiltHighestKeyFirstWithoutMissingFiles() {
        const QString a = MakeFile(QStringLiteral("a.png")), b = MakeFile(QStringLiteral("b.png"));
        {
            QSettings ini(Ini(), QSettings::IniFormat);
            ini.setValue(QStringLiteral("Recent/0"), a);
            ini.setValue(QStringLiteral("Recent/1"), FDir.filePath(QStringLiteral("deleted.png")));
            ini.setValue(QStringLiteral("Recent/2"), b);
            ini.setValue(QStringLiteral("Recent/3"), QStringLiteral("null"));
        }
        // From the highest key down: 3 holds "null" and is free, 2 gives b, 1 names a file that
        // does not exist and is dropped, 0 gives a.
        QCOMPARE(ReadRecentStrip(Ini()), (QStringList{b, a}));
        // Written back in strip order; keys beyond keep what they held.
        WriteRecentStrip(Ini(), {b, a});
        QSettings ini(Ini(), QSettings::IniFormat);
        QCOMPARE(ini.value(QStringLiteral("Recent/0")).toString(), b);
        QCOMPARE(ini.value(QStringLiteral("Recent/1")).toString(), a);
        // The strip has two entries, so only keys 0 and 1 are replaced; key 2 still holds the b
        // from the setup above.
        QCOMPARE(ini.value(QStringLiteral("Recent/2")).toString(), b);
        // Nothing above set key 20, so the "null" comes from writing the strip: keys that had no
        // value are marked free.
        QCOMPARE(ini.value(QStringLiteral("Recent/20")).toString(), QStringLiteral("null"));
    }

    void addToRecentListRules() {
        const QString a = MakeFile(QStringLiteral("a.png")), b = MakeFile(QStringLiteral("b.png"));
        AddToRecentList(Ini(), a);
        AddToRecentList(Ini(), a);  // already there: not again
        AddToRecentList(Ini(), FDir.filePath(QStringLiteral("missing.png")));  // only existing files
        AddToRecentList(Ini(), b);
        {
            QSettings ini(Ini(), QSettings::IniFormat);
            QCOMPARE(ini.value(QStringLiteral("Recent/0")).toString(), a);
            QCOMPARE(ini.value(QStringLiteral("Recent/1")).toString(), b);
            // Four calls filled only two keys. The repeated a and the missing file used none, so b
            // went into key 1, directly after a.
            QVERIFY(!ini.contains(QStringLiteral("Recent/2")));
            // Fill every key: a new picture is then not added.
            for (int i = 0; i < kRecentKeys; ++i)
                ini.setValue(QStringLiteral("Recent/%1").arg(i), QStringLiteral("/x/%1.png").arg(i));
        }
        // The file exists and is not listed yet, so only the lack of a free key can keep it out.
        const QString c = MakeFile(QStringLiteral("c.png"));
        AddToRecentList(Ini(), c);
        QSettings ini(Ini(), QSettings::IniFormat);
        // With every key taken, the old entries all stay where they are; none is dropped or moved
        // to make room.
        for (int i = 0; i < kRecentKeys; ++i)
            QCOMPARE(ini.value(QStringLiteral("Recent/%1").arg(i)).toString(), QStringLiteral("/x/%1.png").arg(i));
        // A freed key ("null") takes the next one.
        ini.setValue(QStringLiteral("Recent/5"), QStringLiteral("null"));
        // This object stays alive during the next call, so the "null" is written to disk now
        // instead of when it is destroyed.
        ini.sync();
        AddToRecentList(Ini(), c);
        QSettings again(Ini(), QSettings::IniFormat);
        // The picture lands in the freed key itself, in the middle of the list, not at either end.
        QCOMPARE(again.value(QStringLiteral("Recent/5")).toString(), c);
    }
};

QTEST_MAIN(SettingsTest)
#include "SettingsTest.moc"
