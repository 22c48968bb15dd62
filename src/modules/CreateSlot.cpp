/*
 * Builds a new module object from either a numeric module ID or a model code. An ID is first
 * looked up in the catalogue, which gives the model code, and the code is then matched against a
 * table that pairs it with a function building the class. The table holds no IDs, so the code text
 * is the only link between a catalogue entry and its class. An unmatched code gives null, while an
 * unmatched ID falls back to a TK106 object.
 */
#include "modules/CreateSlot.h"

#include "modules/Catalogue.h"
#include "modules/analog_combination/TK601.h"
#include "modules/analog_combination/TK602.h"
#include "modules/analog_inputs/TK401.h"
#include "modules/analog_inputs/TK402.h"
#include "modules/analog_inputs/TK403.h"
#include "modules/analog_inputs/TK404.h"
#include "modules/analog_inputs/TK405.h"
#include "modules/analog_inputs/TK406.h"
#include "modules/analog_inputs/TK407.h"
#include "modules/analog_inputs/TK408.h"
#include "modules/analog_inputs/TK409.h"
#include "modules/analog_inputs/TK410.h"
#include "modules/analog_outputs/TK501.h"
#include "modules/analog_outputs/TK502.h"
#include "modules/analog_outputs/TK503.h"
#include "modules/analog_outputs/TK504.h"
#include "modules/discrete_combination/TK301.h"
#include "modules/discrete_combination/TK302.h"
#include "modules/discrete_combination/TK303.h"
#include "modules/discrete_inputs/TK101.h"
#include "modules/discrete_inputs/TK102.h"
#include "modules/discrete_inputs/TK103.h"
#include "modules/discrete_inputs/TK104.h"
#include "modules/discrete_inputs/TK105.h"
#include "modules/discrete_inputs/TK106.h"
#include "modules/discrete_inputs/TK107.h"
#include "modules/discrete_outputs/TK201.h"
#include "modules/discrete_outputs/TK202.h"
#include "modules/discrete_outputs/TK203.h"
#include "modules/discrete_outputs/TK204.h"
#include "modules/discrete_outputs/TK205.h"
#include "modules/discrete_outputs/TK206.h"
#include "modules/discrete_outputs/TK207.h"
#include "modules/discrete_outputs/TK208.h"

#include <functional>
#include <utility>

namespace tarvek {

namespace {

using Maker = std::unique_ptr<Slot> (*)();

// Each instantiation has the same signature, so the table can hold plain function pointers for
// unrelated constructors. T must convert to Slot and be constructible without arguments.
template <typename T> std::unique_ptr<Slot> make() {
    return std::make_unique<T>();
}

// Model code -> class.
const std::vector<std::pair<QString, Maker>>& classes() {
    // Built on the first call and kept until the program ends, so later lookups reuse the same
    // strings. The codes must equal the catalogue's exactly, hyphen and case included: "tk-101" or
    // "TK101" finds nothing. A new model needs a row here as well as its catalogue entry,
    // otherwise createSlot passes over it.
    static const std::vector<std::pair<QString, Maker>> table = {
        {QStringLiteral("TK-101"), &make<TK101>}, {QStringLiteral("TK-102"), &make<TK102>},
        {QStringLiteral("TK-103"), &make<TK103>}, {QStringLiteral("TK-104"), &make<TK104>},
        {QStringLiteral("TK-105"), &make<TK105>}, {QStringLiteral("TK-106"), &make<TK106>},
        {QStringLiteral("TK-107"), &make<TK107>}, {QStringLiteral("TK-201"), &make<TK201>},
        {QStringLiteral("TK-202"), &make<TK202>}, {QStringLiteral("TK-203"), &make<TK203>},
        {QStringLiteral("TK-204"), &make<TK204>}, {QStringLiteral("TK-205"), &make<TK205>},
        {QStringLiteral("TK-206"), &make<TK206>}, {QStringLiteral("TK-207"), &make<TK207>},
        {QStringLiteral("TK-208"), &make<TK208>}, {QStringLiteral("TK-301"), &make<TK301>},
        {QStringLiteral("TK-302"), &make<TK302>}, {QStringLiteral("TK-303"), &make<TK303>},
        {QStringLiteral("TK-401"), &make<TK401>}, {QStringLiteral("TK-402"), &make<TK402>},
        {QStringLiteral("TK-403"), &make<TK403>}, {QStringLiteral("TK-404"), &make<TK404>},
        {QStringLiteral("TK-405"), &make<TK405>}, {QStringLiteral("TK-406"), &make<TK406>},
        {QStringLiteral("TK-407"), &make<TK407>}, {QStringLiteral("TK-408"), &make<TK408>},
        {QStringLiteral("TK-409"), &make<TK409>}, {QStringLiteral("TK-410"), &make<TK410>},
        {QStringLiteral("TK-501"), &make<TK501>}, {QStringLiteral("TK-502"), &make<TK502>},
        {QStringLiteral("TK-503"), &make<TK503>}, {QStringLiteral("TK-504"), &make<TK504>},
        {QStringLiteral("TK-601"), &make<TK601>}, {QStringLiteral("TK-602"), &make<TK602>},
    };
    return table;
}

} // namespace

std::unique_ptr<Slot> CreateSlot::createSlotByCode(const QString& code) {
    for (const auto& [c, maker] : classes())
        if (c == code)
            return maker();
    return nullptr;
}

std::unique_ptr<Slot> CreateSlot::createSlot(quint32 id) {
    for (const auto& model : moduleCatalogue()) {
        if (model.id == id) {
            // A catalogue entry without a row in the class table gives null here; the loop then
            // goes on, so that null never reaches the caller.
            if (auto slot = createSlotByCode(model.code))
                return slot;
        }
    }
    // Reached when no entry has the ID or the matching one has no class. A caller that must notice
    // an unknown ID has to compare the object's ID with the one it asked for.
    return std::make_unique<TK106>();
}

} // namespace tarvek
