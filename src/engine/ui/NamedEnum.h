// Field codec for enums that data files write by name ("MiddleCenter"); the index is accepted too.
#pragma once
#include "engine/assets/Fields.h"

#include <iterator>
#include <string>

namespace mp {

// Names[i] names the enumerator of value i; the enumerators run 0, 1, 2... in that order.
template <class E, const auto& Names>
struct NamedEnumCodec {
    static constexpr int kCount = static_cast<int>(std::size(Names));

    static void Read(const Json& j, E& v, FieldReader&, const char*) {
        if (j.is_number_integer()) {
            const long long i = j.get<long long>();
            if (i >= 0 && i < kCount) {
                v = static_cast<E>(i);
                return;
            }
        } else if (j.is_string()) {
            const std::string name = j.get<std::string>();
            for (int i = 0; i < kCount; ++i)
                if (name == Names[i]) {
                    v = static_cast<E>(i);
                    return;
                }
        }
        std::string wanted = "one of";
        for (int i = 0; i < kCount; ++i) wanted += std::string(i ? ", " : " ") + "\"" + Names[i] + "\"";
        throw FieldTypeError("expected " + wanted + ", got " + j.dump());
    }

    static Json Write(E v) {
        const int i = static_cast<int>(v);
        return i >= 0 && i < kCount ? Json(Names[i]) : Json(i);
    }
};

} // namespace mp
