#include "ui/DisplayText.h"

#include "platform/CodePage.h"

QString DisplayText(std::string_view bytes) {
    const auto& decode = Cp1251ToUtf16Table();
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    auto* out = reinterpret_cast<char16_t*>(text.data());
    for (const char byte : bytes) *out++ = decode[static_cast<unsigned char>(byte)];
    return text;
}
