#include "HttpConnection.h"

#include <sys/socket.h>

#include "ApiJson.h"
#include "HttpAnswer.h"

namespace {

std::string Seconds(int ms) {
    std::string s = std::to_string(ms / 1000);
    if (ms % 1000 != 0)
        s += "." + std::to_string(ms % 1000 / 100);
    return s;
}

} // namespace

HttpConnection::HttpConnection(QTcpSocket* socket, HttpTimes times, Handler handler, QObject* parent)
    : QObject(parent), Socket(socket), Times(times), Handle(std::move(handler)) {
    socket->setParent(this);
    // What the client sends beyond this stays in its own and the kernel's buffers.
    socket->setReadBufferSize(ReadChunkBytes);
    connect(socket, &QTcpSocket::readyRead, this, &HttpConnection::Arrived);
    connect(socket, &QTcpSocket::bytesWritten, this, [this] {
        Update();
        ResumeLater();
    });
    connect(socket, &QTcpSocket::stateChanged, this, [this](QAbstractSocket::SocketState state) {
        if (state == QAbstractSocket::UnconnectedState)
            Lost();
    });
    for (QTimer* t : {&IdleTimer, &RequestTimer, &StallTimer, &LingerTimer})
        t->setSingleShot(true);
    connect(&IdleTimer, &QTimer::timeout, this, [this] {
        if (Socket)
            Socket->disconnectFromHost();
    });
    connect(&RequestTimer, &QTimer::timeout, this, [this] {
        Refuse(408, "the request did not arrive whole within " + Seconds(Times.RequestMs) + " s");
    });
    connect(&StallTimer, &QTimer::timeout, this, &HttpConnection::Abort);
    connect(&LingerTimer, &QTimer::timeout, this, &HttpConnection::Abort);
    Update();
    if (socket->bytesAvailable() > 0)
        ResumeLater();
}

HttpConnection::~HttpConnection() {
    // Whoever listened may be gone before its connections.
    Gone = nullptr;
    UnfinishedChanged = nullptr;
    if (Socket)
        disconnect(Socket, nullptr, this, nullptr);
}

bool HttpConnection::Unfinished() const {
    return Now == Mode::Requests && Answers.empty();
}

void HttpConnection::Abort() {
    if (Socket && Now != Mode::Closed)
        Socket->abort();
    Lost();
}

void HttpConnection::Lost() {
    if (Now == Mode::Closed)
        return;
    Now = Mode::Closed;
    Answers.clear();
    for (QTimer* t : {&IdleTimer, &RequestTimer, &StallTimer, &LingerTimer})
        t->stop();
    if (Gone)
        Gone();
    deleteLater();
}

qint64 HttpConnection::Unsent() const {
    qint64 held = Socket ? Socket->bytesToWrite() : 0;
    for (const auto& slot : Answers)
        if (slot->Ready)
            held += slot->Bytes.size();
    return held;
}

bool HttpConnection::Backlogged() const {
    return Answers.size() >= MaxAnswersWaiting || Unsent() > MaxUnsentBytes;
}

// Timers and the unfinished state follow what the connection is doing.
void HttpConnection::Update() {
    if (Now == Mode::Closed)
        return;
    const bool idle =
        Now == Mode::Requests && Answers.empty() && Reader.Current() == RequestReader::State::Idle;
    if (!idle)
        IdleTimer.stop();
    else if (!IdleTimer.isActive())
        IdleTimer.start(Times.IdleMs);
    if (Unsent() <= MaxUnsentBytes)
        StallTimer.stop();
    else if (!StallTimer.isActive())
        StallTimer.start(Times.StallMs);
    const bool unfinished = Unfinished();
    if (unfinished != WasUnfinished) {
        WasUnfinished = unfinished;
        if (UnfinishedChanged)
            UnfinishedChanged(unfinished);
    }
}

// Reading goes on from the event loop, not from inside an answer's giver.
void HttpConnection::ResumeLater() {
    if (ResumeQueued || Now != Mode::Requests || Backlogged())
        return;
    ResumeQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            ResumeQueued = false;
            ReadRequests();
        },
        Qt::QueuedConnection);
}

void HttpConnection::Arrived() {
    switch (Now) {
    case Mode::Requests:
        ReadRequests();
        break;
    case Mode::Stream:
        Abort(); // an event stream carries nothing from the client
        break;
    case Mode::Closing:
        Drain();
        break;
    case Mode::Closed:
        break;
    }
}

void HttpConnection::ReadRequests() {
    if (Reading || !Socket)
        return;
    Reading = true;
    while (Now == Mode::Requests && !Backlogged()) {
        if (InAt >= In.size()) {
            In = Socket->read(ReadChunkBytes);
            InAt = 0;
            if (In.isEmpty())
                break;
        }
        const std::string_view bytes(In.constData() + InAt, static_cast<std::size_t>(In.size() - InAt));
        InAt += static_cast<qsizetype>(Reader.Read(bytes));
        switch (Reader.Current()) {
        case RequestReader::State::Failed:
            Refuse(Reader.Refusal().Status, Reader.Refusal().Message);
            break;
        case RequestReader::State::Done:
            RequestTimer.stop();
            ContinueSent = false;
            Dispatch(Reader.Take());
            break;
        case RequestReader::State::Body:
            // A client that asks first is told to send its body, unless an
            // earlier answer would come after the word.
            if (Reader.Pending().ExpectContinue && !ContinueSent && Answers.empty()) {
                ContinueSent = true;
                Socket->write("HTTP/1.1 100 Continue\r\n\r\n");
            }
            [[fallthrough]];
        case RequestReader::State::Head:
            if (!RequestTimer.isActive())
                RequestTimer.start(Times.RequestMs);
            break;
        case RequestReader::State::Idle:
            break;
        }
    }
    Reading = false;
    Update();
}

void HttpConnection::Dispatch(HttpRequest&& request) {
    auto slot = std::make_shared<AnswerSlot>();
    Answers.push_back(slot);
    const bool close = request.Close;
    const bool head = request.IsHead();
    const bool keptOpen = request.Minor == 0 && !close;
    if (close)
        BeginClose(); // what the client sends after it is not read
    Update();
    Handle(std::move(request), std::make_shared<HttpAnswer>(this, slot, head, close, keptOpen));
    if (slot->Stream && Now == Mode::Requests)
        Now = Mode::Stream;
    // Bytes after an event stream's request are no request of its.
    if (Now == Mode::Stream && (InAt < In.size() || (Socket && Socket->bytesAvailable() > 0)))
        Abort();
}

void HttpConnection::Refuse(int status, const std::string& message) {
    if (Now != Mode::Requests)
        return;
    RequestTimer.stop();
    auto slot = std::make_shared<AnswerSlot>();
    Answers.push_back(slot);
    BeginClose();
    HttpAnswer(this, slot, false, true).Json(status, ErrorJson(message));
}

void HttpConnection::BeginClose() {
    Now = Mode::Closing;
    RequestTimer.stop();
    IdleTimer.stop();
}

void HttpConnection::Flush() {
    if (Now == Mode::Closed || !Socket)
        return;
    while (!Answers.empty() && Answers.front()->Ready) {
        const std::shared_ptr<AnswerSlot> slot = Answers.front();
        Answers.pop_front();
        Socket->write(slot->Bytes);
        if (slot->Stream) {
            Now = Mode::Stream;
            Update();
            slot->Stream(Socket);
            if (Socket && (InAt < In.size() || Socket->bytesAvailable() > 0))
                Abort();
            return;
        }
        if (slot->Close) {
            Answers.clear();
            BeginClose();
            Shut();
            Update();
            return;
        }
    }
    Update();
    ResumeLater();
}

// The answer goes out whole, then the sending side is shut; what the client
// still sends is read and dropped, for a while, so that it can finish and
// read the answer instead of meeting a reset.
void HttpConnection::Shut() {
    Drain();
    const auto shut = [this] {
        if (Socket && Socket->bytesToWrite() == 0 && Socket->state() == QAbstractSocket::ConnectedState) {
            ::shutdown(static_cast<int>(Socket->socketDescriptor()), SHUT_WR);
            if (!LingerTimer.isActive())
                LingerTimer.start(Times.LingerMs);
        }
    };
    if (Socket->bytesToWrite() == 0)
        shut();
    else
        connect(Socket, &QTcpSocket::bytesWritten, this, shut);
}

void HttpConnection::Drain() {
    In.clear();
    InAt = 0;
    if (Socket)
        Socket->readAll();
}
