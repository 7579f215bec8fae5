/*
 * Keeps the article and the comment of an extra, each created on request in place of an earlier
 * one. Articles go through TArticulo's helpers because their attached objects have to be freed
 * along with them. Copying builds new objects through the same methods, so two extras never share
 * one.
 */
#include "business/catalogue/ExtraArticulo.h"

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Comentario.h"

TExtraArticulo::TExtraArticulo() = default;

TExtraArticulo::~TExtraArticulo() {
    LiberarArticulo();
    LiberarComentario();
}

void TExtraArticulo::LiberarArticulo() {
    if (!FArticulo) return;
    // Runs while the article still exists, since the attached objects are reached through it.
    TArticulo::LiberarAdjuntos(*FArticulo);
    FArticulo.reset();
}

void TExtraArticulo::LiberarComentario() { FComentario.reset(); }

TArticulo& TExtraArticulo::NuevoArticulo() {
    LiberarArticulo();
    FArticulo = TArticulo::CrearConAdjuntos();
    return *FArticulo;
}

TComentario& TExtraArticulo::NuevoComentario(const std::string& texto) {
    FComentario = std::make_unique<TComentario>();
    FComentario->Texto = texto;
    return *FComentario;
}

TExtraArticulo& TExtraArticulo::Asignar(const TExtraArticulo& otro) {
    // Without this test, a self-copy would free its own article before reading it.
    if (&otro == this) return *this;
    Factor = otro.Factor;
    Incremento = otro.Incremento;
    Orden = otro.Orden;
    Marca = otro.Marca;
    GrupoExtra = otro.GrupoExtra;
    LiberarArticulo();
    LiberarComentario();
    if (otro.FArticulo) NuevoArticulo().Asignar(*otro.FArticulo);
    if (otro.FComentario) NuevoComentario().Asignar(*otro.FComentario);
    return *this;
}

std::string TExtraArticulo::GetDescripcion() const {
    if (FArticulo) return FArticulo->GetNombre();
    if (FComentario) return FComentario->Texto;
    return "";
}
