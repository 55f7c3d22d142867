// mftp: its command line (TLS options included), and whole runs of the program against
// pyftpdlib (exit status, a refused download that leaves the local file alone, resume with
// nothing to send, ASCII line ends, netrc, errors reported on standard error without the
// password, a TLS server that is not trusted). Byte-identical copies, plain and resumed, in
// both data modes are checked against every server by MftpRealServersTest.

#include "testsupport/FtpTestSupport.h"
#include "testsupport/FtpTlsServer.h"
#include "testsupport/ScriptedFtpServer.h"

#include "tools/mftp/MftpOptions.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ftp;
using namespace ftptest;

TEST(MftpOptions, ParsesCommandsUrlsAndOptions)
{
    MftpOptions o;
    QString error;
    ASSERT_TRUE(MftpOptions::parse({"put", "podaci.txt",
                                    "ftp://kasa:p%40ss@ftp.example.com:2121/public_html/dv/podaci.txt",
                                    "--passive", "--resume", "--retries=2",
                                    "--proxy-type", "usersite", "--proxy", "gate.example:8021"},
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
    ASSERT_TRUE(MftpOptions::parse({"get", "ftp://host/f.bin", "out.bin"}, g, error));
    EXPECT_FALSE(g.put);
    EXPECT_EQ(g.localFile, QStringLiteral("out.bin"));

    // A password missing from the URL comes from netrc: the host's entry whose login
    // matches the URL's user, else "default"; a password in the URL wins.
    struct NetrcCase
    {
        QString url;
        QString user, password;
    } netrcCases[] = {
        {QStringLiteral("ftp://h.example/f"), QStringLiteral("kasa"), QStringLiteral("pw1")},
        {QStringLiteral("ftp://other@h.example/f"), QStringLiteral("other"), QStringLiteral("pw2")},
        {QStringLiteral("ftp://nobody@h.example/f"), QStringLiteral("nobody"), QStringLiteral("dflt")},
        {QStringLiteral("ftp://kasa:given@h.example/f"), QStringLiteral("kasa"), QStringLiteral("given")},
    };
    for (const NetrcCase &c : netrcCases) {
        MftpOptions n;
        ASSERT_TRUE(MftpOptions::parse({QStringLiteral("get"), c.url, QStringLiteral("x")}, n, error));
        n.applyNetrc(QStringLiteral("machine h.example login kasa password pw1\n"
                                    "machine h.example\n  login other\n  password pw2\n"
                                    "default login nobody password dflt\n"));
        EXPECT_EQ(n.user, c.user) << c.url.toStdString();
        EXPECT_EQ(n.password, c.password) << c.url.toStdString();
    }

    const QStringList put = {"put", "x", "ftp://h/f"};
    for (const QStringList &bad :
         {QStringList{"get", "ftp://host/", "x"}, QStringList{"get", "http://host/f", "x"},
          put.mid(0, 2), put + QStringList{"--retries", "many"}, put + QStringList{"--fast"},
          put + QStringList{"--passive=yes"}, put + QStringList{"--timeout"}}) {
        MftpOptions b;
        EXPECT_FALSE(MftpOptions::parse(bad, b, error)) << bad.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(error.isEmpty());
    }

    // A refused URL is shown without its password.
    for (const char *url : {"ftp://kasa:tajna@host/", "ftp://kasa:ta/jna@host:99999/f",
                            "http://kasa:tajna@host/f"}) {
        MftpOptions b;
        EXPECT_FALSE(MftpOptions::parse({"get", QLatin1String(url), "x"}, b, error));
        EXPECT_TRUE(error.contains(QStringLiteral("kasa:***@"))) << error.toStdString();
        EXPECT_FALSE(error.contains(QStringLiteral("tajna"))) << error.toStdString();
    }

    // --help is answered before the rest of the command line is judged.
    MftpOptions h;
    ASSERT_TRUE(MftpOptions::parse({QStringLiteral("--help")}, h, error));
    EXPECT_TRUE(h.help);
}

TEST(MftpTlsOptions, FtpsUrlsAreImplicitAndKeysMustBeSha256)
{
    MftpOptions o;
    QString error;
    ASSERT_TRUE(MftpOptions::parse({"get", "ftps://h/f", "x", "--tls"}, o, error));
    EXPECT_EQ(o.tls, tlsImplicit);
    EXPECT_EQ(o.port, 990);
    ASSERT_TRUE(MftpOptions::parse({"get", "ftp://h/f", "x", "--tls"}, o = MftpOptions(), error));
    EXPECT_EQ(o.tls, tlsExplicit);
    EXPECT_EQ(o.port, 21);
    for (const char *bad : {"abc", "sha256//abc", "sha1//AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA="}) {
        MftpOptions b;
        EXPECT_FALSE(MftpOptions::parse({"get", "ftp://h/f", "x", "--pinnedpubkey", QLatin1String(bad)},
                                        b, error))
            << bad;
    }
}

namespace {

class MftpRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureApp();
        FTPTEST_START_OR_SKIP(server);
        url = QStringLiteral("ftp://tester:secret@127.0.0.1:%1/").arg(server.port);
    }
    PyFtpServer server;
    QTemporaryDir local;
    QString url;
};

} // namespace

// Whole runs against the real server (or none, or one that refuses every welcome), one row
// each: the arguments, the exit status, what standard error must hold (a failure with its
// kind and text), and the files afterwards.
TEST_F(MftpRunTest, RunsEndAsTheFilesSay)
{
    const QByteArray data = pattern(100007);
    const QByteArray text = "line one\nline two\r\nline three\n";
    const QString home = server.home();
    const QString back = local.filePath(QStringLiteral("back.bin"));
    const QString textFile = local.filePath(QStringLiteral("text.txt"));
    writeFile(textFile, text);
    const QString netrc = local.filePath(QStringLiteral("netrc"));
    writeFile(netrc,
              "machine other login x password y\nmachine 127.0.0.1 login tester password secret\n");
    const QString none = local.filePath(QStringLiteral("none.bin"));
    ScriptedFtpServer refusing([](ScriptedSession &s, int) {
        s.reply(QStringLiteral("421 Too many users"));
        s.close();
    });
    struct Run
    {
        const char *name;
        std::function<void()> before;
        QStringList args;
        int status;
        QString stderrHas;
        std::function<void()> check;
    } runs[] = {
        // Verbose: the dialogue is shown, the password is not (checked for every row).
        {"refused get keeps the local file", [&] { writeFile(back, QByteArray(7777, 'k')); },
         {"get", url + "missing.bin", back, "--verbose"}, 1,
         "errAccessDenied (29): Access denied or file not found",
         [&] { EXPECT_EQ(readFile(back), QByteArray(7777, 'k')); }},
        {"refused resumed get keeps the local file", nullptr,
         {"get", url + "missing.bin", back, "--resume"}, 1, "last reply from the server: 550",
         [&] { EXPECT_EQ(readFile(back), QByteArray(7777, 'k')); }},
        {"resumed put over a longer remote file", [&] { writeFile(home + "/long.bin", data); },
         {"put", textFile, url + "long.bin", "--resume"}, 1, "I am afraid I have nothing to do",
         [&] { EXPECT_EQ(readFile(home + "/long.bin"), data); }},
        {"ascii get writes LF, password from netrc", [&] { writeFile(home + "/t.txt", text); },
         {"get", QStringLiteral("ftp://tester@127.0.0.1:%1/t.txt").arg(server.port), back, "--ascii"}, 0, {},
         [&] { EXPECT_EQ(readFile(back), QByteArray("line one\nline two\nline three\n")); }},
        {"line end in the URL is refused before connecting", nullptr,
         {"get", url + "a%0D%0ADELE%20t.txt", back}, 2, "line end",
         [&] { EXPECT_TRUE(QFile::exists(home + "/t.txt")); }},
        {"wrong password", nullptr,
         {"get", QStringLiteral("ftp://tester:wrong@127.0.0.1:%1/x").arg(server.port), back}, 1,
         "errLoginFailed (26)", nullptr},
        {"no server", nullptr, {"get", QStringLiteral("ftp://127.0.0.1:%1/x").arg(closedPort()), back},
         1, "errConnectionRefused (11): Connection Refused", nullptr},
        {"missing local file", nullptr, {"put", none, url + "n.bin"}, 1,
         QStringLiteral("errLocalFileOpen (20): %1: No such file or directory").arg(none), nullptr},
        // Each retry wait ends, and so does the run.
        {"every welcome refused", nullptr,
         {"get", QStringLiteral("ftp://127.0.0.1:%1/x").arg(refusing.port()), back, "--retries", "2"},
         1, {}, [&] { EXPECT_EQ(refusing.connectionCount(), 3); }},
        {"command line without a URL", nullptr, {"put", "x"}, 2, {}, nullptr},
    };
    for (const Run &run : runs) {
        SCOPED_TRACE(run.name);
        if (run.before)
            run.before();
        const ProgramRun r = mftp(run.args, {QStringLiteral("NETRC=") + netrc});
        EXPECT_EQ(r.status, run.status) << r.err.toStdString();
        if (!run.stderrHas.isEmpty()) {
            EXPECT_TRUE(r.err.contains(run.stderrHas)) << r.err.toStdString();
        }
        EXPECT_FALSE(r.err.contains(QStringLiteral("secret"))) << r.err.toStdString();
        if (run.check)
            run.check();
    }

    // ASCII put sends CR LF line ends (a real server would turn them into its own), and
    // --verbose shows the server's control bytes escaped, never raw to the terminal.
    RemoteFiles remote;
    ScriptedFtpServer scripted(
        [&remote](ScriptedSession &s, int) { serveFiles(s, remote, {}, "220 ready \x1b[2J"); });
    const QString target = QStringLiteral("ftp://127.0.0.1:%1/t.txt").arg(scripted.port());
    const ProgramRun r = mftp({"put", textFile, target, "--ascii", "--passive", "--verbose"});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("220 ready \\x1b[2J"))) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(QChar(0x1b)));
    EXPECT_EQ(remote.get(QStringLiteral("t.txt")), QByteArray("line one\r\nline two\r\nline three\r\n"));
}

// Over implicit TLS, a server that is not trusted is refused with its fingerprint and nothing
// is written (the component's refusals over explicit TLS, every way of trusting a server, are
// FtpTlsTest's; the copies themselves are checked against every server by MftpRealServersTest).
TEST(MftpTlsRun, AnUntrustedServerIsRefusedWithItsFingerprint)
{
    ensureApp();
    QTemporaryDir local;
    PyFtpsServer server(PyFtpsServer::Mode::Implicit);
    FTPTEST_START_OR_SKIP(server);
    // Without the pin or the CA file the self-signed server is not trusted.
    const ProgramRun r = mftp({QStringLiteral("get"),
                               QStringLiteral("ftps://tester:secret@127.0.0.1:%1/m.bin").arg(server.port),
                               local.filePath(QStringLiteral("no.bin"))});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("errTlsUntrusted (32)"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(server.fingerprint())) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(local.filePath(QStringLiteral("no.bin"))));
}
