/* Functions that the declared-call tests call from compiled programs. */
#include <string.h>

int add_ints(int a, int b) {
    return a + b;
}
double scale(double x, double factor) {
    return x * factor;
}
short twice_small(short s) {
    return (short)(s * 2);
}
void bump(int* n) {
    *n += 5;
}
void set_double(double* x) {
    *x = 2.5;
}
int text_length(const char* s) {
    return (int)strlen(s);
}
/* Walks s itself to the terminator, so strcat appends there; the caller's buffer must be writable
   with one spare byte. */
void shout(char* s) {
    for (; *s; ++s)
        if (*s >= 'a' && *s <= 'z') *s = (char)(*s - 32);
    strcat(s, "!");
}
struct pair {
    int a;
    double b;
};
void fill_pair(struct pair* p) {
    p->a += 1;
    /* Uses a after its increment: 3 becomes 4, so b is 2.0. */
    p->b = p->a * 0.5;
}
void triple(int* v) {
    for (int i = 0; i < 3; ++i) v[i] *= 3;
}
int no_args(void) {
    return 7;
}
