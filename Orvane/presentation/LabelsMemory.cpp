// The scene memory's words in Labels: the zone kinds, the parameters of rules and zones, and the
// steps of a rule's history. An unlisted key is shown as sent.

#include "presentation/LabelRows.h"
#include "presentation/Labels.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

namespace orvane::presentation {

using label_rows::lookUp;

// Turns stored keys into Portuguese display text, using small fixed tables written beside the
// functions that read them. A function hands its key to lookUp, which answers with the label or,
// for an unlisted key, with the key itself; patternParam relies on that second answer to notice a
// miss. The list of zone kinds is instead built once and returned by reference, so that it can be
// walked in order and searched again when patternKind does not find a kind among its own rows.
// Nothing here needs an earlier call.
const std::vector<Labels::KeyLabel>& Labels::zoneKinds() {
    static const std::vector<KeyLabel> list = {
        {"silence_zone", "Zona silenciada"},
        {"context_zone", "Zona de anotação"},
    };
    return list;
}

std::string Labels::patternParam(const std::string& key) {
    const std::string named = lookUp(key, {
                                              {"period_s", "Período"},
                                              {"radius", "Raio"},
                                              {"note", "Nota"},
                                              {"polygon", "Contorno"},
                                              {"level", "O que faz"},
                                              {"acts_on", "Vale para"},
                                          });
    // An answer equal to the key means that no row matched, so a row whose label is the same as
    // its key would be taken for a miss. A listed key such as "radius" leaves here as "Raio".
    if (named != key) {
        return named;
    }
    // An unlisted key is made readable on a copy: "min_speed" becomes "min speed", while a key
    // without underscores comes out unchanged.
    std::string shown = key;
    std::replace(shown.begin(), shown.end(), '_', ' ');
    return shown;
}

std::string Labels::zoneLevel(const std::string& level) {
    return lookUp(level, {
                             {"ignorar", "Ignora tudo"},
                             {"silenciar", "Sem vídeo e sem aviso"},
                             {"contexto", "Só anota"},
                         });
}

std::string Labels::zoneActsOn(const std::string& target) {
    return lookUp(target, {
                              {"all", "Todas as luzes"},
                              {"moving", "Luzes em movimento"},
                          });
}

std::string Labels::patternHistoryAction(const std::string& action) {
    return lookUp(action, {
                              {"created", "Criada"},
                              {"changed", "Alterada"},
                              {"forgotten", "Esquecida"},
                          });
}

std::string Labels::patternField(const std::string& field) {
    return lookUp(field, {
                             {"state", "estado"},
                             {"label", "nome"},
                             {"use_as_context", "uso como contexto"},
                         });
}

} // namespace orvane::presentation
