#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>

#include "HttpRequest.h"

class HttpAnswer;

// How long a connection may take: tests shorten them.
struct HttpTimes {
    int IdleMs = 30000;    // no request for this long: the connection closes
    int RequestMs = 10000; // a request must arrive whole within this of its first byte (408)
    int StallMs = 10000;   // answers the client leaves unread for this long close it
    int LingerMs = 2000;   // a closing connection reads and drops what is still sent, this long
};

// An answer's place in the order of its connection's requests: answers
// leave in the order the requests came, however late each is given.
struct AnswerSlot {
    bool Ready = false;
    QByteArray Bytes;
    bool Close = false; // the connection ends after it
    // Given: the answer is the head of an event stream, and this is told the
    // socket once the head is on its way.
    std::function<void(QTcpSocket*)> Stream;
};

// One client's connection: requests read from its bytes and handed on, one
// at a time, their answers written back in order.
// - A request must arrive whole within RequestMs of its first byte, and one
//   that breaks the limits of RequestReader is refused; either way the
//   connection closes after the answer, the rest of what is sent unread.
// - While more than MaxUnsentBytes of answers wait for the client to read
//   them, or MaxAnswersWaiting requests wait for answers, no more of its
//   bytes are read (the client's sending stops); answers left unread for
//   StallMs close it.
// - Once it carries an event stream, any byte more from the client closes it.
// - Without a request for IdleMs, it closes.
// It deletes itself, and its socket, once the socket is closed.
class HttpConnection : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 MaxUnsentBytes = 256 * 1024;
    static constexpr std::size_t MaxAnswersWaiting = 32;
    // Read from the socket at a time; the socket keeps no more than this.
    static constexpr qint64 ReadChunkBytes = 16 * 1024;

    using Handler = std::function<void(HttpRequest&& request, const std::shared_ptr<HttpAnswer>& answer)>;

    // Takes the socket over.
    HttpConnection(QTcpSocket* socket, HttpTimes times, Handler handler, QObject* parent = nullptr);
    ~HttpConnection() override;

    // Unfinished: no request of it is being answered and it is no stream
    // (just opened, idle between requests, or a request arriving).
    bool Unfinished() const;
    // Told whenever that changes, and once the connection is gone.
    std::function<void(bool unfinished)> UnfinishedChanged;
    std::function<void()> Gone;

    // Closes it now, whatever it was doing.
    void Abort();

    // For HttpAnswer: an answer in its slot is ready.
    void Flush();

private:
    enum class Mode {
        Requests, // reading requests
        Stream,   // an event stream's answer is given: nothing more may come
        Closing,  // the last answer is given; what comes is dropped
        Closed,
    };

    void Arrived();
    void ReadRequests();
    void Dispatch(HttpRequest&& request);
    void Refuse(int status, const std::string& message);
    void BeginClose();
    void Shut();
    void Drain();
    void Lost();
    void Update();
    void ResumeLater();
    bool Backlogged() const;
    qint64 Unsent() const;

    QPointer<QTcpSocket> Socket;
    HttpTimes Times;
    Handler Handle;
    RequestReader Reader;
    Mode Now = Mode::Requests;
    QByteArray In; // read from the socket, from InAt on not yet handed to the reader
    qsizetype InAt = 0;
    std::deque<std::shared_ptr<AnswerSlot>> Answers;
    bool Reading = false;
    bool ResumeQueued = false;
    bool ContinueSent = false;
    bool WasUnfinished = true;
    QTimer IdleTimer;
    QTimer RequestTimer;
    QTimer StallTimer;
    QTimer LingerTimer;
};
