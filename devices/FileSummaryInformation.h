#pragma once
// The summary-information property set of a compound (structured-storage)
// file, such as a report file: title, subject, author, keywords, comments.
// Read whole when the file is opened, so the file is closed again before the
// caller gets the object; the caller owns it.
#include <memory>
#include <string>

class TFileSummaryInformation {
public:
    // Property identifiers of the summary-information set.
    enum Propiedad { PIDSI_TITLE = 2, PIDSI_SUBJECT = 3, PIDSI_AUTHOR = 4, PIDSI_KEYWORDS = 5, PIDSI_COMMENTS = 6 };

    // The file's summary information; null when the file holds none. Raises
    // rtl::Exception when the file cannot be opened or is not a compound
    // file, or when its property set cannot be read.
    static std::unique_ptr<TFileSummaryInformation> Abrir(const std::string& fichero);

    ~TFileSummaryInformation();
    TFileSummaryInformation(const TFileSummaryInformation&) = delete;
    TFileSummaryInformation& operator=(const TFileSummaryInformation&) = delete;

    // The property as UTF-8 text: empty when absent; rtl::Exception
    // ("Incompatible data format") when the property is not text.
    std::string GetProperty(Propiedad propiedad) const;
    std::string Title() const { return GetProperty(PIDSI_TITLE); }
    std::string Subject() const { return GetProperty(PIDSI_SUBJECT); }
    std::string Author() const { return GetProperty(PIDSI_AUTHOR); }
    std::string KeyWords() const { return GetProperty(PIDSI_KEYWORDS); }
    std::string Comments() const { return GetProperty(PIDSI_COMMENTS); }

private:
    struct Datos;
    explicit TFileSummaryInformation(std::unique_ptr<Datos> datos);
    std::unique_ptr<Datos> FDatos;
};
