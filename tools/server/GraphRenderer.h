#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QThreadPool>
#include <deque>
#include <functional>
#include <vector>

#include "Audio_Data.h"

// The pictures of graph.png, drawn on threads of their own so that the
// event streams and every other request go on meanwhile. At most MaxDrawing
// are drawn at once and MaxWaiting wait their turn; beyond that a picture is
// refused (the client asks again later). A picture asked for while the same
// one is drawn or waits is drawn once for both, and the last pictures drawn
// are kept, up to MaxCached of them and MaxCachedBytes, for the same image,
// channel and size.
class GraphRenderer : public QObject {
    Q_OBJECT

public:
    static constexpr int MaxDrawing = 2;
    static constexpr std::size_t MaxWaiting = 8;
    static constexpr std::size_t MaxCached = 32;
    static constexpr qsizetype MaxCachedBytes = 4 * 1024 * 1024;

    struct Key {
        ImageStored Image;
        int Channel = -1; // wire number; -1: the overview
        QSize Size;
        friend bool operator==(const Key&, const Key&) = default;
    };
    using Done = std::function<void(const QByteArray& png)>;

    explicit GraphRenderer(QObject* parent = nullptr);
    ~GraphRenderer() override;

    // `done` gets the PNG of `key`, kept or drawn by `draw` on another
    // thread; false (and `done` is never called) when too many wait.
    bool Picture(const Key& key, std::function<QImage()> draw, Done done);
    int Drawn() const { return DrawnCount; }

private:
    struct Job {
        unsigned long long Id = 0;
        Key K;
        std::function<QImage()> Draw;
        std::vector<Done> Waiting;
        bool Running = false;
    };
    struct Kept {
        Key K;
        QByteArray Png;
    };

    void StartNext();
    void Finished(unsigned long long id, const QByteArray& png);

    std::deque<Job> Jobs;
    std::deque<Kept> Cache; // the newest last
    qsizetype CachedBytes = 0;
    unsigned long long NextId = 1;
    int DrawnCount = 0;
    QThreadPool Pool;
};
