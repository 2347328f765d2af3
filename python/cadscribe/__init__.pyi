# Type hints of the package cadscribe (__init__.py, _tables.py, _gmsh.py).
# Columns typed Column are NumPy arrays when NumPy can be imported, lists
# otherwise.
import os
from typing import Any, Dict, Iterator, List, Mapping, NamedTuple, Optional, Sequence, Tuple, Union

Column = Any  # numpy.ndarray or list
Source = Union[str, os.PathLike, bytes, bytearray, memoryview]
Globs = Union[str, Sequence[str]]

__version__: str

class LimitError(RuntimeError): ...

class Counts(NamedTuple):
    points: int
    curves: int
    degenerates: int
    surfaces: int
    holes: int
    open_curves: int

class Points(NamedTuple):
    numbers: Column
    xyz: Column
    sizes: Column

class Curve(NamedTuple):
    number: int
    kind: str
    points: Column

class Loop(NamedTuple):
    number: int
    curves: Column

class Surface(NamedTuple):
    number: int
    outer: int
    holes: Column
    curves: Column
    points: Column

class Group(NamedTuple):
    curves: Column
    surfaces: Column

class GmshTags(NamedTuple):
    points: Dict[int, int]
    curves: Dict[int, int]
    loops: Dict[int, int]
    surfaces: Dict[int, int]
    groups: Dict[Tuple[int, str], int]
    fields: Dict[int, int]

class Curves:
    numbers: Column
    starts: Column
    codes: Column
    @property
    def points(self) -> Column: ...
    @property
    def kinds(self) -> Column: ...
    def __len__(self) -> int: ...
    def __getitem__(self, k: int) -> Curve: ...
    def __iter__(self) -> Iterator[Curve]: ...

class Loops:
    numbers: Column
    starts: Column
    @property
    def curves(self) -> Column: ...
    def __len__(self) -> int: ...
    def __getitem__(self, k: int) -> Loop: ...
    def __iter__(self) -> Iterator[Loop]: ...

class Surfaces:
    numbers: Column
    starts: Column
    @property
    def loops(self) -> Column: ...
    def __len__(self) -> int: ...
    def __getitem__(self, k: int) -> Surface: ...
    def __iter__(self) -> Iterator[Surface]: ...

class Result:
    @property
    def script(self) -> str: ...
    @property
    def report(self) -> str: ...
    @property
    def notes(self) -> List[str]: ...
    @property
    def counts(self) -> Counts: ...
    @property
    def bounding_box(self) -> Tuple[Tuple[float, float], Tuple[float, float], Tuple[float, float]]: ...
    @property
    def passed_over(self) -> Dict[str, int]: ...
    @property
    def points(self) -> Points: ...
    @property
    def curves(self) -> Curves: ...
    @property
    def loops(self) -> Loops: ...
    @property
    def surfaces(self) -> Surfaces: ...
    @property
    def groups(self) -> Dict[str, Group]: ...
    def write(self, path: Union[str, bytes, os.PathLike]) -> None: ...
    def to_gmsh(self, model: Optional[str] = None) -> GmshTags: ...

def translate(
    source: Source,
    tol: float,
    *,
    rot: float = 0.0,
    xtrans: float = 0.0,
    ytrans: float = 0.0,
    all: bool = False,
    surfaces: Union[bool, str] = False,
    surfaces_all: bool = False,
    layers: bool = False,
    lc: Optional[float] = None,
    lc_uniform: bool = False,
    lc_min: Optional[float] = None,
    lc_layer: Optional[Mapping[str, float]] = None,
    units: Optional[str] = None,
    from_units: Optional[str] = None,
    layer: Optional[Globs] = None,
    skip_layer: Optional[Globs] = None,
    max_curves: Optional[int] = None,
    name: Optional[Union[str, bytes, os.PathLike]] = None,
    **options: Any,
) -> Result: ...
