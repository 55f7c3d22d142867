// mftp: its command line, and whole runs of the program against pyftpdlib (exit status,
// byte-identical copies in both modes, resume, and errors reported on standard error).

#include "FtpTestSupport.h"

#include "tools/mftp/MftpOptions.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ftptest;

TEST(MftpOptions, ParsesCommandsUrlsAndOptions)
{
    MftpOptions o;
    QString error;
    ASSERT_TRUE(MftpOptions::parse({QStringLiteral("put"), QStringLiteral("podaci.txt"),
                                    QStringLiteral("ftp://kasa:p%40ss@ftp.example.com:2121/public_html/dv/podaci.txt"),
                                    QStringLiteral("--passive"), QStringLiteral("--resume"),
                                    QStringLiteral("--retries"), QStringLiteral("2"),
                                    QStringLiteral("--proxy-type"), QStringLiteral("usersite"),
                                    QStringLiteral("--proxy"), QStringLiteral("gate.example:8021")},
                                   o, error))
        << error.toStdString();
    EXPECT_TRUE(o.put);
    EXPECT_EQ(o.localFile, QStringLiteral("podaci.txt"));
    EXPECT_EQ(o.host, QStringLiteral("ftp.example.com"));
    EXPECT_EQ(o.port, 2121);
    EXPECT_EQ(o.user, QStringLiteral("kasa"));
    EXPECT_EQ(o.password, QStringLiteral("p@ss"));
    EXPECT_EQ(o.remotePath, QStringLiteral("public_html/dv/podaci.txt"));
    EXPECT_TRUE(o.passive);
    EXPECT_TRUE(o.resume);
    EXPECT_EQ(o.retries, 2);
    EXPECT_EQ(o.proxyType, proxyUserSite);
    EXPECT_EQ(o.proxyHost, QStringLiteral("gate.example"));
    EXPECT_EQ(o.proxyPort, 8021);

    MftpOptions g;
    ASSERT_TRUE(MftpOptions::parse({QStringLiteral("get"), QStringLiteral("ftp://host/f.bin"),
                                    QStringLiteral("out.bin")},
                                   g, error));
    EXPECT_FALSE(g.put);
    EXPECT_EQ(g.port, 21);
    EXPECT_TRUE(g.user.isEmpty());
    EXPECT_FALSE(g.hasPassword);
    EXPECT_EQ(g.localFile, QStringLiteral("out.bin"));

    for (const QStringList &bad :
         {QStringList{QStringLiteral("get"), QStringLiteral("ftp://host/"), QStringLiteral("x")},
          QStringList{QStringLiteral("get"), QStringLiteral("http://host/f"), QStringLiteral("x")},
          QStringList{QStringLiteral("put"), QStringLiteral("x")},
          QStringList{QStringLiteral("put"), QStringLiteral("x"), QStringLiteral("ftp://h/f"),
                      QStringLiteral("--retries"), QStringLiteral("many")},
          QStringList{QStringLiteral("put"), QStringLiteral("x"), QStringLiteral("ftp://h/f"),
                      QStringLiteral("--fast")}}) {
        MftpOptions b;
        EXPECT_FALSE(MftpOptions::parse(bad, b, error)) << bad.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
}

namespace {

struct MftpRun
{
    int status = -1;
    QString err;
};

MftpRun mftp(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(MFTP_PATH), args);
    MftpRun r;
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("mftp did not finish");
        return r;
    }
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

QByteArray content(int size)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = static_cast<char>((i * 131) ^ (i >> 9));
    return b;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class MftpRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureApp();
        if (!server.start()) {
            if (server.missing)
                GTEST_SKIP() << server.problem.toStdString();
            FAIL() << server.problem.toStdString();
        }
        url = QStringLiteral("ftp://tester:secret@127.0.0.1:%1/").arg(server.port);
    }
    PyFtpServer server;
    QTemporaryDir local;
    QString url;
};

} // namespace

TEST_F(MftpRunTest, PutAndGetCopyBytesInBothModes)
{
    const QByteArray data = content(5 * 1024 * 1024 + 7);
    const QString source = local.filePath(QStringLiteral("source.bin"));
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    for (const QString &mode : {QStringLiteral("--passive"), QStringLiteral("--verbose")}) {
        SCOPED_TRACE(mode.toStdString());
        const MftpRun put = mftp({QStringLiteral("put"), source, url + QStringLiteral("m.bin"), mode});
        ASSERT_EQ(put.status, 0) << put.err.toStdString();
        EXPECT_EQ(readAll(server.home() + QStringLiteral("/m.bin")), data);
        const QString back = local.filePath(QStringLiteral("back.bin"));
        const MftpRun get = mftp({QStringLiteral("get"), url + QStringLiteral("m.bin"), back, mode});
        ASSERT_EQ(get.status, 0) << get.err.toStdString();
        EXPECT_EQ(readAll(back), data);
        if (mode == QLatin1String("--verbose")) {
            EXPECT_TRUE(get.err.contains(QStringLiteral("PASS (want to know) :-P")));
            EXPECT_FALSE(get.err.contains(QStringLiteral("secret")));
            EXPECT_TRUE(get.err.contains(QStringLiteral("PORT 127,0,0,1,")));
        }
    }
}

TEST_F(MftpRunTest, GetResumesOnlyWhenAsked)
{
    const QByteArray data = content(300000);
    {
        QFile f(server.home() + QStringLiteral("/r.bin"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    const QString partial = local.filePath(QStringLiteral("r.bin"));
    auto writePartial = [&](const QByteArray &bytes) {
        QFile f(partial);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
    };
    writePartial(data.left(100000));
    MftpRun r = mftp({QStringLiteral("get"), url + QStringLiteral("r.bin"), partial,
                  QStringLiteral("--resume"), QStringLiteral("--verbose")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("REST 100000")));
    EXPECT_EQ(readAll(partial), data);

    // Without --resume an existing, longer local file is replaced whole.
    writePartial(QByteArray(400000, 'z'));
    r = mftp({QStringLiteral("get"), url + QStringLiteral("r.bin"), partial});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(readAll(partial), data);
}

TEST_F(MftpRunTest, FailuresExitNonZeroWithKindAndText)
{
    MftpRun r = mftp({QStringLiteral("get"), url + QStringLiteral("missing.bin"),
                  local.filePath(QStringLiteral("m.bin"))});
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(r.err.contains(QStringLiteral("errAccessDenied (29): Access denied or file not found")))
        << r.err.toStdString();

    r = mftp({QStringLiteral("get"),
              QStringLiteral("ftp://tester:wrong@127.0.0.1:%1/x").arg(server.port),
              local.filePath(QStringLiteral("x"))});
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(r.err.contains(QStringLiteral("errLoginFailed (26)"))) << r.err.toStdString();

    quint16 closedPort = 0;
    {
        PyFtpServer other; // started and stopped: its port is then refused
        ASSERT_TRUE(other.start());
        closedPort = other.port;
    }
    r = mftp({QStringLiteral("get"), QStringLiteral("ftp://127.0.0.1:%1/x").arg(closedPort),
              local.filePath(QStringLiteral("x"))});
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(r.err.contains(QStringLiteral("errConnectionRefused (11): Connection Refused")))
        << r.err.toStdString();

    r = mftp({QStringLiteral("put"), local.filePath(QStringLiteral("none.bin")), url + QStringLiteral("n.bin")});
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(r.err.contains(QStringLiteral("errLocalFileOpen (20)"))) << r.err.toStdString();

    r = mftp({QStringLiteral("put"), QStringLiteral("x")});
    EXPECT_EQ(r.status, 2);
}
