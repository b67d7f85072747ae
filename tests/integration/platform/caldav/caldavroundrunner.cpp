#include "caldavsync.h"

#include <QCoreApplication>
#include <QSslCertificate>
#include <cstdio>

// One sync round of one list in a process of its own, as the app's sync thread runs it, so a test
// can kill it part way. Arguments: server, user, list, folder, state file, certificate file; the
// password comes in BRISVALE_TEST_PASSWORD.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 7) {
        std::fputs("usage: caldavroundrunner SERVER USER LIST FOLDER STATE CERTIFICATES\n", stderr);
        return 2;
    }
    AccountRound round;
    round.accountId = args.at(2);
    round.server = QUrl(args.at(1));
    round.user = args.at(2);
    round.password = qEnvironmentVariable("BRISVALE_TEST_PASSWORD");
    round.lists.append({QUrl(args.at(3)), args.at(4), args.at(5), QString()});
    const AccountRoundResult result = runAccountRound(round, QSslCertificate::fromPath(args.at(6)));
    std::fprintf(stderr, "%s\n", qPrintable(result.detail));
    return result.failure == DavFailure::None ? 0 : 1;
}
