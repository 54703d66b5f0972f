// A skin object over the text of a skin file ("[Section]" lines and "key=value" lines, ";" comments),
// for hosts that keep their skin as text and for the tests.
#pragma once

#include "TouchListProtocol.h"

#include <map>
#include <string>
#include <string_view>

namespace shell {

class SkinText final : public TouchListSkin {
  public:
    explicit SkinText(std::string_view text);
    // Section names are matched ignoring case, as profile files are.
    const char* GetSection(const char* bracketedName) override;

  private:
    std::map<std::string, std::string> m_sections; // lower-cased "[name]" → "k=v\0k=v\0\0"
};

} // namespace shell
