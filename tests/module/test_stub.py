"""test_stub.py -- the type hints (cadscribe/__init__.pyi) name what the
package holds: every public name, translate's parameters with their
defaults, Result's attributes; and help() shows translate's contract."""

import ast
import inspect
import os
import pydoc

import pytest


@pytest.fixture(scope="module")
def stub(cadscribe):
    path = os.path.join(os.path.dirname(cadscribe.__file__), "__init__.pyi")
    assert os.path.exists(os.path.join(os.path.dirname(cadscribe.__file__), "py.typed"))
    return ast.parse(open(path).read())


def defined(tree):
    names = {}
    for node in tree.body:
        if isinstance(node, (ast.ClassDef, ast.FunctionDef)):
            names[node.name] = node
        elif isinstance(node, ast.AnnAssign):
            names[node.target.id] = node
        elif isinstance(node, ast.Assign):
            for target in node.targets:
                names[target.id] = node
    return names


def test_public_names(cadscribe, stub):
    names = defined(stub)
    for name in cadscribe.__all__:
        assert name in names, name


def test_translate_parameters(cadscribe, stub):
    hinted = defined(stub)["translate"].args
    runtime = inspect.signature(cadscribe.translate).parameters
    stub_names = [a.arg for a in hinted.args + hinted.kwonlyargs] + [hinted.kwarg.arg]
    assert stub_names == list(runtime)
    defaults = [ast.literal_eval(d) for d in hinted.kw_defaults]
    assert defaults == [p.default for p in runtime.values()
                        if p.kind == inspect.Parameter.KEYWORD_ONLY]


def test_result_attributes(cadscribe, stub):
    hinted = {n.name for n in defined(stub)["Result"].body if isinstance(n, ast.FunctionDef)}
    public = {n for n in dir(cadscribe.Result) if not n.startswith("_")}
    assert hinted == public


def test_help(cadscribe):
    text = pydoc.render_doc(cadscribe.translate)
    for words in ("source", "tol", "max_curves", "LimitError", "FileNotFoundError",
                  "byte for byte"):
        assert words in text
    assert "to_gmsh" in pydoc.render_doc(cadscribe.Result)
