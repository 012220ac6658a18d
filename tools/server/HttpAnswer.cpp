#include "HttpAnswer.h"

#include "ApiJson.h"

namespace {

const char* Reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 413:
        return "Request Entity Too Large";
    case 414:
        return "URI Too Long";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 505:
        return "HTTP Version Not Supported";
    default:
        return "";
    }
}

} // namespace

HttpAnswer::HttpAnswer(HttpConnection* connection, std::shared_ptr<AnswerSlot> slot, bool headOnly,
                       bool close, bool keptOpen)
    : Connection(connection), Slot(std::move(slot)), HeadOnly(headOnly), Close(close), KeptOpen(keptOpen) {}

HttpAnswer::~HttpAnswer() {
    if (!Done)
        Json(500, ErrorJson("the request was dropped without an answer"));
}

QByteArray HttpAnswer::Head(int status, const QByteArray& type, const Headers& extra) const {
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + " " + Reason(status) + "\r\n";
    head += "Content-Type: " + type + "\r\n";
    head += "Cache-Control: no-store\r\n";
    head += "X-Content-Type-Options: nosniff\r\n";
    for (const auto& [name, value] : extra)
        head += name + ": " + value + "\r\n";
    return head;
}

void HttpAnswer::Json(int status, const std::string& json, const Headers& extra) {
    Send(status, "application/json", QByteArray::fromStdString(json), extra);
}

void HttpAnswer::Send(int status, const QByteArray& type, const QByteArray& body, const Headers& extra) {
    if (Done)
        return;
    QByteArray bytes = Head(status, type, extra);
    bytes += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    if (Close)
        bytes += "Connection: close\r\n";
    else if (KeptOpen)
        bytes += "Connection: keep-alive\r\n";
    bytes += "\r\n";
    if (!HeadOnly)
        bytes += body;
    Give(std::move(bytes));
}

void HttpAnswer::StartStream(std::function<void(QTcpSocket*)> begun) {
    if (Done)
        return;
    // A stream has no length: the connection carries nothing else, and ends with it.
    Close = true;
    QByteArray bytes = Head(200, "text/event-stream", {{"X-Accel-Buffering", "no"}});
    bytes += "Connection: close\r\n\r\n";
    if (HeadOnly) {
        Give(std::move(bytes));
        return;
    }
    bytes += ": events of qb760-server\n\n";
    Give(std::move(bytes), std::move(begun));
}

void HttpAnswer::Give(QByteArray bytes, std::function<void(QTcpSocket*)> stream) {
    Done = true;
    Slot->Bytes = std::move(bytes);
    Slot->Close = Close && !stream;
    Slot->Stream = std::move(stream);
    Slot->Ready = true;
    if (Connection)
        Connection->Flush();
}
