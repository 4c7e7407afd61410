update [Orders] set [name]='O''Brien, Pat',[amount]=1234.5,[created]='2021-03-15'
where [id]=1 ;
update [Orders] set [name]='back\\slash ]] `q`',[amount]=-7,[created]='1999-12-01'
where [id]=2 ;
update [Orders] set [name]=null,[amount]=null,[created]=null
where [id]=3 ;
