#pragma once
// Where a shop window stood when it was closed: its place and size on the
// screen, and whether it was maximised.
struct TColocacionVentana {
    int Izquierda = 0;
    int Arriba = 0;
    int Ancho = 0;
    int Alto = 0;
    bool Maximizada = false;
};
