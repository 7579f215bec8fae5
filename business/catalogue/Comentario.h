#pragma once
// A free comment chosen as an extra of an article on a line.
#include <string>

class TComentario {
public:
    TComentario() = default;
    virtual ~TComentario() = default;
    TComentario(const TComentario&) = delete;
    TComentario& operator=(const TComentario&) = delete;

    TComentario& Asignar(const TComentario& otro) {
        Texto = otro.Texto;
        return *this;
    }

    std::string Texto;
};
