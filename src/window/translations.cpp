#include "translations.h"

#include "caption_language.h"

#include <string>
#include <unordered_map>

namespace kovrel::window {

namespace {

class TableTranslation : public text::Translation {
public:
    explicit TableTranslation(std::span<const TextForm> forms)
    {
        for (const TextForm& form : forms)
            forms_.emplace(form.english, form.translated);
    }

    std::string_view utf8(std::string_view english) const override
    {
        const auto found = forms_.find(english);
        return found == forms_.end() ? english : found->second;
    }

private:
    std::unordered_map<std::string_view, std::string_view> forms_;
};

}  // namespace

const text::Translation& translationFor(std::string_view language)
{
    static const TableTranslation czech(czechForms());
    if (language == "cs")
        return czech;
    return text::english();
}

const text::Translation& shownLanguage()
{
    return translationFor(systemCaptionLanguage());
}

}  // namespace kovrel::window
