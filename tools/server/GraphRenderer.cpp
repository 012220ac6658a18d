#include "GraphRenderer.h"

#include <QBuffer>
#include <algorithm>

GraphRenderer::GraphRenderer(QObject* parent) : QObject(parent) {
    Pool.setMaxThreadCount(MaxDrawing);
}

GraphRenderer::~GraphRenderer() {
    Pool.waitForDone();
}

bool GraphRenderer::Picture(const Key& key, std::function<QImage()> draw, Done done) {
    for (auto it = Cache.begin(); it != Cache.end(); ++it) {
        if (it->K == key) {
            const Kept kept = *it;
            Cache.erase(it);
            Cache.push_back(kept);
            done(kept.Png);
            return true;
        }
    }
    for (Job& job : Jobs) {
        if (job.K == key) {
            job.Waiting.push_back(std::move(done));
            return true;
        }
    }
    const auto running = std::count_if(Jobs.begin(), Jobs.end(), [](const Job& j) { return j.Running; });
    if (Jobs.size() - static_cast<std::size_t>(running) >= MaxWaiting)
        return false;
    Job job;
    job.Id = NextId++;
    job.K = key;
    job.Draw = std::move(draw);
    job.Waiting.push_back(std::move(done));
    Jobs.push_back(std::move(job));
    StartNext();
    return true;
}

void GraphRenderer::StartNext() {
    for (Job& job : Jobs) {
        if (std::count_if(Jobs.begin(), Jobs.end(), [](const Job& j) { return j.Running; }) >= MaxDrawing)
            return;
        if (job.Running)
            continue;
        job.Running = true;
        Pool.start([this, id = job.Id, draw = std::move(job.Draw)] {
            const QImage picture = draw();
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            picture.save(&buffer, "PNG");
            QMetaObject::invokeMethod(
                this, [this, id, png] { Finished(id, png); }, Qt::QueuedConnection);
        });
    }
}

void GraphRenderer::Finished(unsigned long long id, const QByteArray& png) {
    const auto it = std::find_if(Jobs.begin(), Jobs.end(), [id](const Job& j) { return j.Id == id; });
    if (it == Jobs.end())
        return;
    Job job = std::move(*it);
    Jobs.erase(it);
    ++DrawnCount;
    if (png.size() <= MaxCachedBytes) {
        Cache.push_back({job.K, png});
        CachedBytes += png.size();
        while (CachedBytes > MaxCachedBytes || Cache.size() > MaxCached) {
            CachedBytes -= Cache.front().Png.size();
            Cache.pop_front();
        }
    }
    StartNext();
    for (const Done& done : job.Waiting)
        done(png);
}
