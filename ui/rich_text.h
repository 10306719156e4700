#pragma once

#include <QTextEdit>
#include <QWidget>
#include <string>
#include <string_view>

namespace devbench {

// Rich-text controls name their document in the dynamic property "rtf", as "rtf:<resource>";
// the documents are HTML files in resources/descriptions named after the resource.

// Loads the document `rtfName` ("rtf:rtf_api_en") into `control` and records the name in its
// "rtf" property. False, leaving the control as it was, when there is no such document.
bool LoadRichText(QTextEdit* control, const QString& rtfName);

// Loads the document named by each rich-text control below `root` that has an "rtf" property.
void LoadLayoutRichTexts(QWidget* root);

// The document of `topic` for a language_index: "rtf:rtf_<topic>_en" for 1, "_tch" for 2 and the
// Simplified Chinese "_ch" for every other value.
QString DescriptionName(std::string_view topic, int languageIndex);

}  // namespace devbench
