#pragma once

// Heavy event-stream messages of about a megabyte each, as a flooding engine would send them, for
// the flood tests and the flood benchmark alike.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace orvane::testing {

// One "tracks" message: many tracks with their trails, and the stars.
inline QByteArray bigTracksMessage() {
    QJsonArray tracks;
    for (int n = 0; n < 1600; ++n) {
        QJsonArray trail;
        for (int p = 0; p < 20; ++p) {
            trail.append(QJsonArray{0.0001 * n + 0.01 * p, 0.5 - 0.001 * p, 1718000000.25 + p});
        }
        tracks.append(QJsonObject{{"id", QStringLiteral("trk_%1").arg(n, 5, 10, QLatin1Char('0'))},
                                  {"label", "Luz em movimento"},
                                  {"state", "confirmed"},
                                  {"n_observations", 20},
                                  {"trail", trail}});
    }
    const QJsonObject stars{{"status", "ok"},
                            {"items", QJsonArray{QJsonObject{{"name", "Vega"}, {"x", 10}, {"y", 20}}}}};
    const QJsonObject data{{"frame_seq", 1}, {"tracks", tracks}, {"stars", stars}};
    return "event: tracks\ndata: " + QJsonDocument(data).toJson(QJsonDocument::Compact) + "\n\n";
}

// One "event" message: an upsert of the same event with a label of a megabyte.
inline QByteArray bigEventMessage() {
    const QJsonObject event{{"id", "evt_pesado"}, {"label", QString(1 << 20, QLatin1Char('M'))}};
    const QJsonObject data{{"action", "updated"}, {"event", event}};
    return "event: event\ndata: " + QJsonDocument(data).toJson(QJsonDocument::Compact) + "\n\n";
}

} // namespace orvane::testing
