#pragma once
// One running Novra per user. The first instance listens on a local socket in the user's runtime folder
// (mode 0600); a later one hands over its link (or an empty message: "show yourself") and exits.
//
// Both ends accept only a peer running as the same user. A message is one line of at most
// kMaxMessageBytes bytes of UTF-8; anything else is dropped unread.

#include <QObject>
#include <QString>

class QSocketNotifier;

namespace novra {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kMaxMessageBytes = 4096;

    enum class Outcome {
        primary,     // this process listens now
        handedOver,  // the running instance took the message
        failed,      // an instance runs but did not answer, or no socket could be made
    };

    // `socketPath` defaults to `defaultSocketPath()`.
    explicit SingleInstance(QString socketPath = defaultSocketPath(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // "<runtime folder>/novra.socket"; the runtime folder is $XDG_RUNTIME_DIR, or the private folder Qt
    // makes in the temporary folder when that is unset or unusable. When Qt finds neither usable, it is
    // "novra-runtime-<uid>" in the temporary folder, made private (mode 0700) when missing and used only
    // when it is this user's own private folder; else there is none and the path is empty.
    static QString defaultSocketPath();

    // Hands `message` to a running instance, or becomes the one that runs. Processes finding none
    // running agree through a lock file beside the socket on which one runs; the others then hand over
    // to it. A running instance too busy to take the connection is tried again for a few seconds; when
    // it still does not, the claim fails and error() names the link that was not delivered. An empty
    // socket path fails at once.
    Outcome claimOrHandOver(const QString& message);

    const QString& socketPath() const { return socketPath_; }
    // Why the last claim failed, for the one line the process prints.
    const QString& error() const { return error_; }

signals:
    // A later instance's message; empty when it was started without a link.
    void messageReceived(const QString& message);

private:
    class Connection;

    bool handOver(const QString& message, bool& reached);
    bool someoneListens() const;
    bool listen();
    void accept();

    QString socketPath_;
    QString error_;
    int listenFd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
};

// Whether the peer of a connected local socket runs as this process's user.
bool peerIsSameUser(int socketDescriptor);

}  // namespace novra
