// Links every plain module and nothing else; its dynamic section says which
// shared libraries they bring along.
int main()
{
    return 0;
}
