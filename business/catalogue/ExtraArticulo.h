#pragma once
// Something added to an article when it is sold: another article or a free
// comment, with a quantity factor and a price increment. Extras are stored
// per extra group (EXTRAART) and, once chosen, as lines of their own.
#include <cstdint>
#include <memory>
#include <string>

class TArticulo;
class TComentario;

class TExtraArticulo {
public:
    TExtraArticulo();
    virtual ~TExtraArticulo();
    TExtraArticulo(const TExtraArticulo&) = delete;
    TExtraArticulo& operator=(const TExtraArticulo&) = delete;

    // Copies the numbers, the mark and the group code; replaces its own
    // article and comment by copies of the other's (the article with new
    // subfamily, family, unit, VAT and supplier objects of its own).
    TExtraArticulo& Asignar(const TExtraArticulo& otro);
    // The article's name, else the comment's text, else empty.
    std::string GetDescripcion() const;
    void SetOrden(int32_t orden) { Orden = orden; }

    // Replaces the article (or the comment) by a new empty one and returns
    // it. The article comes with its own subfamily (holding its own
    // family), family, unit, VAT and supplier, freed with it.
    TArticulo& NuevoArticulo();
    TComentario& NuevoComentario(const std::string& texto = "");
    void LiberarArticulo();
    void LiberarComentario();
    TArticulo* GetArticulo() const { return FArticulo.get(); }
    TComentario* GetComentario() const { return FComentario.get(); }
    bool EsArticulo() const { return FArticulo != nullptr; }
    bool EsComentario() const { return FComentario != nullptr; }

    double Factor = 1.0;        // FACTOREXTRA
    double Incremento = 0.0;    // INCEXTRA
    int32_t Orden = 1;          // ORDENEXTRA
    std::string GrupoExtra;     // the group it was chosen from (a line's GRUPOEXTRA_)
    int32_t Marca = 0;          // carried by the copy only

private:
    std::unique_ptr<TArticulo> FArticulo;
    std::unique_ptr<TComentario> FComentario;
};
