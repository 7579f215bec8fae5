/*
 * Opens a compound file, parses its summary-information stream with libgsf and keeps just the
 * parsed properties. Abrir is the way in: it goes from file to storage to stream, and hands the
 * metadata object to a new instance. GetProperty then looks values up in that object without going
 * back to the file. References to library objects are held by Ref, so an exception at any step
 * lets go of what was already opened.
 */
#include "devices/FileSummaryInformation.h"

#include <gsf/gsf-doc-meta-data.h>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-meta-names.h>
#include <gsf/gsf-msole-utils.h>
#include <gsf/gsf-utils.h>

#include <mutex>

#include "platform/rtl/Exception.h"

namespace {

struct LiberarObjeto {
    void operator()(gpointer objeto) const {
        if (objeto) g_object_unref(objeto);
    }
};
// Owns one GObject reference and drops it on destruction, so it must be given a reference the
// caller holds, not a borrowed pointer.
template <class T>
using Ref = std::unique_ptr<T, LiberarObjeto>;

// Takes ownership of the error and frees it. The message is copied first because it belongs to the
// error; a null error gives a general text.
std::string MensajeDe(GError* error) {
    std::string mensaje = error && error->message ? error->message : "error desconocido";
    if (error) g_error_free(error);
    return mensaje;
}

void IniciarGsf() {
    // The flag makes the library start once per process, even when several threads open their
    // first file together.
    static std::once_flag iniciado;
    std::call_once(iniciado, [] { gsf_init(); });
}

// The library's names for the properties of the summary-information set.
const char* NombreGsf(TFileSummaryInformation::Propiedad propiedad) {
    switch (propiedad) {
        case TFileSummaryInformation::PIDSI_TITLE:
            return GSF_META_NAME_TITLE;
        case TFileSummaryInformation::PIDSI_SUBJECT:
            return GSF_META_NAME_SUBJECT;
        case TFileSummaryInformation::PIDSI_AUTHOR:
            return GSF_META_NAME_CREATOR;
        case TFileSummaryInformation::PIDSI_KEYWORDS:
            return GSF_META_NAME_KEYWORDS;
        case TFileSummaryInformation::PIDSI_COMMENTS:
            return GSF_META_NAME_DESCRIPTION;
    }
    return "";
}

}  // namespace

// Defined here so that the header needs no libgsf types.
struct TFileSummaryInformation::Datos {
    Ref<GsfDocMetaData> meta;
};

TFileSummaryInformation::TFileSummaryInformation(std::unique_ptr<Datos> datos) : FDatos(std::move(datos)) {}

// Defaulted here rather than in the header because unique_ptr needs the complete Datos to delete
// it.
TFileSummaryInformation::~TFileSummaryInformation() = default;

std::unique_ptr<TFileSummaryInformation> TFileSummaryInformation::Abrir(const std::string& fichero) {
    IniciarGsf();
    GError* error = nullptr;
    Ref<GsfInput> entrada(gsf_input_stdio_new(fichero.c_str(), &error));
    if (!entrada) throw rtl::Exception("No se puede abrir el fichero " + fichero + ": " + MensajeDe(error));
    Ref<GsfInfile> almacen(gsf_infile_msole_new(entrada.get(), &error));
    if (!almacen)
        throw rtl::Exception("El fichero " + fichero + " no es un documento compuesto: " + MensajeDe(error));

    // The name begins with the control character 5, written as a three-digit octal escape. A
    // storage without this stream is a normal case and gives null, not an exception.
    Ref<GsfInput> resumen(gsf_infile_child_by_name(almacen.get(), "\005SummaryInformation"));
    if (!resumen) return nullptr;
    Ref<GsfDocMetaData> meta(gsf_doc_meta_data_new());
    // This call returns its error instead of filling a pointer; MensajeDe frees it.
    if (GError* fallo = gsf_doc_meta_data_read_from_msole(meta.get(), resumen.get()))
        throw rtl::Exception("No se puede leer el resumen del fichero " + fichero + ": " + MensajeDe(fallo));
    // The stream, the storage and the file are let go here; the properties
    // stay in the object.
    auto datos = std::make_unique<Datos>();
    datos->meta = std::move(meta);
    // The constructor is private, which rules out make_unique.
    return std::unique_ptr<TFileSummaryInformation>(new TFileSummaryInformation(std::move(datos)));
}

std::string TFileSummaryInformation::GetProperty(Propiedad propiedad) const {
    // The property stays owned by the metadata object, so it is not freed here.
    GsfDocProp* prop = gsf_doc_meta_data_lookup(FDatos->meta.get(), NombreGsf(propiedad));
    if (!prop) return "";
    const GValue* valor = gsf_doc_prop_get_val(prop);
    if (!valor) return "";
    // Narrow and wide text alike arrive as UTF-8 (the set's code page
    // applied); any other type is not a text.
    if (!G_VALUE_HOLDS_STRING(valor)) throw rtl::Exception("Incompatible data format");
    const char* texto = g_value_get_string(valor);
    // A string value may hold a null pointer, from which std::string must not be built.
    return texto ? texto : "";
}
