/*
 * Puts the state of keyboard editing into short Portuguese sentences. The functions are pure: they
 * read the polygon, point or count they are given and keep nothing between calls. Coordinates are
 * fractions of the picture from 0 to 1, and every spoken position goes through percentOfPicture,
 * so all sentences round alike. Sentences about corners take their closing summary from
 * RegionEditorPanel::draftText, which keeps the spoken and the painted wording the same.
 */
#include "regions/RegionKeySpeech.h"

#include "regions/RegionEditorPanel.h"

#include <QLocale>
#include <cmath>

namespace orvane::regions {

namespace {

// 0.525 as "52,5 %", 0.4 as "40 %".
QString percentOfPicture(double fraction) {
    // Rounds to a tenth of a percent: 0.5254 becomes 525.4, then 525, then 52.5.
    const double tenths = std::round(fraction * 1000.0) / 10.0;
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    // A whole number drops its decimal, so 0.4 gives "40" and not "40,0"; the tolerance absorbs
    // the rounding error of the division.
    const bool whole = std::fabs(tenths - std::round(tenths)) < 1e-9;
    return brazil.toString(tenths, 'f', whole ? 0 : 1) + QStringLiteral(" %");
}

// The plain average of the corners, not the centre of the surface: corners crowded on one side
// pull it that way. Without corners it is (0, 0), which avoids a division by zero.
QPointF middleOf(const app::EditablePolygon& polygon) {
    QPointF sum(0, 0);
    for (const QPointF& v : polygon.vertices) {
        sum += v;
    }
    return polygon.vertices.empty() ? sum : sum / double(polygon.vertices.size());
}

// `vertex` counts from 0 and must be below the number of corners, since it is used as an unchecked
// index; both callers test it first. It is spoken from 1, so index 0 of 4 is "Ponto 1 de 4".
QString pointOf(const app::EditablePolygon& polygon, std::size_t vertex) {
    return QStringLiteral("Ponto %1 de %2: ").arg(vertex + 1).arg(polygon.vertices.size()) +
           RegionKeySpeech::position(polygon.vertices[vertex]);
}

} // namespace

QString RegionKeySpeech::adjustingKeys() {
    return QString::fromUtf8(
        "Ajuste das áreas: Page Down e Page Up escolhem uma área e os pontos dela; as setas movem o que "
        "foi escolhido (com Shift, passos maiores); Delete tira o ponto escolhido; Ctrl+Z desfaz; Esc "
        "solta a escolha ou fecha o editor.");
}

QString RegionKeySpeech::drawingKeys() {
    return QString::fromUtf8(
        "Desenho de uma área nova: as setas movem o ponto do teclado (com Shift, passos maiores); "
        "Espaço marca um canto; Enter fecha a área; Delete desfaz o último canto; Esc cancela.");
}

QString RegionKeySpeech::position(QPointF point) {
    return QStringLiteral("x ") + percentOfPicture(point.x()) + QStringLiteral(", y ") +
           percentOfPicture(point.y());
}

QString RegionKeySpeech::name(const app::EditablePolygon& polygon) {
    return polygon.label.empty() ? QStringLiteral("(sem nome)") : QString::fromStdString(polygon.label);
}

QString RegionKeySpeech::chosen(const app::EditablePolygon& polygon) {
    return name(polygon) + QStringLiteral(" escolhida, ") +
           QString::fromUtf8(polygon.kind == "sky" ? "céu" : "chão") +
           QStringLiteral(", %1 pontos. Na imagem, as setas movem a área (com Shift, passos maiores); "
                          "Page Down e Page Up escolhem um ponto.")
               .arg(polygon.vertices.size());
}

QString RegionKeySpeech::pointChosen(const app::EditablePolygon& polygon, std::optional<std::size_t> vertex) {
    // An index past the end, as may remain after a point is deleted, is treated like no index: the
    // sentence speaks of the whole area.
    if (!vertex || *vertex >= polygon.vertices.size()) {
        return name(polygon) + QStringLiteral(" inteira: as setas movem a área.");
    }
    return pointOf(polygon, *vertex) + QStringLiteral(". As setas movem o ponto; Delete o tira.");
}

QString RegionKeySpeech::moved(const app::EditablePolygon& polygon, std::optional<std::size_t> vertex) {
    if (!vertex || *vertex >= polygon.vertices.size()) {
        return name(polygon) + QStringLiteral(": meio em ") + position(middleOf(polygon));
    }
    return pointOf(polygon, *vertex);
}

QString RegionKeySpeech::atBorder() {
    return QStringLiteral("Na borda da imagem.");
}

QString RegionKeySpeech::nothingChosen() {
    return QString::fromUtf8("Nenhuma área escolhida: Page Down escolhe uma, ou use “Ajustar” na lista.");
}

QString RegionKeySpeech::keyPoint(QPointF point) {
    return position(point);
}

QString RegionKeySpeech::cornerAdded(QPointF point, int corners) {
    return QStringLiteral("Canto %1 em ").arg(corners) + position(point) + QStringLiteral("; ") +
           RegionEditorPanel::draftText(corners, false) + QStringLiteral(".");
}

QString RegionKeySpeech::shapeClosedAlready() {
    return QStringLiteral("A área já está fechada. Delete a reabre.");
}

QString RegionKeySpeech::cornersCleared() {
    return QStringLiteral("Cantos apagados. Espaço marca um novo canto.");
}

// `closed` is the state before the undo: undoing on a closed shape only reopens it. The shape is
// open afterwards either way, hence the false given to draftText.
QString RegionKeySpeech::cornerUndone(int corners, bool closed) {
    return (closed ? QStringLiteral("Área reaberta; ") : QStringLiteral("Canto desfeito; ")) +
           RegionEditorPanel::draftText(corners, false) + QStringLiteral(".");
}

} // namespace orvane::regions
